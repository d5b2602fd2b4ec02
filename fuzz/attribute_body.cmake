add_fuzz_target(attribute_body SOURCES AttributeBodyFuzz.cpp LIBS attributes)
