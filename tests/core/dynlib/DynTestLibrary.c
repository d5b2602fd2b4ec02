/* A library for the dynamic-library tests. Built several times with different answers, so a test
   can tell which file was loaded. */

__attribute__((visibility("default"))) int dynTestAnswer(void)
{
    return DYN_TEST_ANSWER;
}
