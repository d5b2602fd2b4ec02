add_fuzz_target(xml_parser SOURCES XmlParserFuzz.cpp LIBS attributes)
