// Replays every committed input of one fuzz target (FUZZ_CORPUS_DIR) through
// its entry point, so that an input that once crashed a reader is checked on
// every test run, with the normal compiler.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FuzzCorpus, EveryCommittedInputIsReadWithoutHarm)
{
    namespace fs = std::filesystem;
    const fs::path dir(FUZZ_CORPUS_DIR);
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int replayed = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        SCOPED_TRACE(e.path().filename().string());
        // A copy of exactly the file's size, so that a read past it is seen
        // by the address sanitizer.
        std::vector<uint8_t> input(bytes.begin(), bytes.end());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no committed inputs in " << dir;
}
