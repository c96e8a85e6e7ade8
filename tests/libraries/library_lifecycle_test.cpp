// Loading and unloading a library without calling anything: the loader runs the language
// run-time's start-up and the library's entry hook, and neither may print or fail.
//
// Usage: library_lifecycle_test <library name>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "library.h"

namespace {

std::string library_name;

}  // namespace

TEST(LibraryLifecycle, LoadsAndUnloadsSilently) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool unloaded_first = false;
    bool unloaded_second = false;
    {
        ck_test::Library library(library_name);
        // A thread started and ended while the library is loaded reaches the entry hook with
        // thread attach and thread detach on Windows.
        std::thread([] {}).join();
        unloaded_first = library.Unload();
    }
    {
        ck_test::Library again(library_name);
        unloaded_second = again.Unload();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(unloaded_first);
    EXPECT_TRUE(unloaded_second);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: library_lifecycle_test <library name>\n");
        return 2;
    }
    library_name = argv[1];
    return RUN_ALL_TESTS();
}
