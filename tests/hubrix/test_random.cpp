// Random numbers and strings: the Mersenne Twister against the C++ library's std::mt19937 (same
// seed, same words) and the run-time generator against python3 running the LCG's formula.
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <sstream>

#include "hubrix_helpers.h"

using namespace hubrix_test;

namespace {

// Checks seeded generators draw by draw against a reference and random strings by their permitted
// characters. Generator state belongs to the process, so a case that expects an exact sequence
// seeds first and then advances the reference once for each library draw. The two cases about
// unseeded behaviour get their values from forked children through a pipe. Where an exact sequence
// is not compared, wide limits on counts are used.
class Random_ : public LeakFree {};

// Runs make in a forked child and returns the raw bytes of its string. The result is empty if the
// pipe cannot be made or the child writes nothing.
std::string child_output(BSTR (*make)(int32_t, int32_t), int32_t length, int32_t cls) {
    int fd[2];
    if (pipe(fd) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        BSTR s = make(length, cls);
        ssize_t w = write(fd[1], s, SysStringByteLen(s));
        // _exit skips the exit handlers and buffered output copied from the parent, which would
        // otherwise run or appear twice.
        _exit(w < 0);
    }
    // While the parent keeps its write end open, read never reports the end of the data and the
    // loop below would hang.
    close(fd[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(fd[0]);
    waitpid(pid, nullptr, 0);
    return out;
}

}  // namespace

TEST_F(Random_, TwisterMatchesMt19937) {
    for (uint32_t seed : {1u, 5489u, 0xDEADBEEFu}) {
        MTRandomise(static_cast<int32_t>(seed));
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; i++) {
            uint32_t r = reference();
            // One word is used per draw and reduced by the span: low + word % (high - low + 1).
            ASSERT_EQ(MTRnd(0, 9), static_cast<int32_t>(r % 10)) << "seed " << seed << " draw " << i;
        }
    }
    MTRandomise(42);
    std::mt19937 reference(42);
    // The span is 2^32, which wraps to 0 in 32 bits and cannot serve as a modulus; the word itself
    // is the result.
    EXPECT_EQ(MTRnd(INT32_MIN, INT32_MAX), static_cast<int32_t>(reference()));  // full span
    EXPECT_EQ(MTRnd(5, 5), 5);
    for (int i = 0; i < 200; i++) {
        // The limits are given in reverse order and must still bound the result.
        int32_t r = MTRnd(10, 1);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 10);
    }
}

TEST_F(Random_, DoublesSpanTheWholeRange) {
    MTRandomise(7);
    std::mt19937 reference(7);
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i < 5000; i++) {
        double r = MTRndDouble(-50, 150);
        // Dividing by 2^32 - 1 makes both ends reachable: word 0 gives -50 and the largest word
        // gives 150.
        ASSERT_DOUBLE_EQ(r, -50 + reference() / 4294967295.0 * 200);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_LT(lowest, -45);   // was confined to [low, low + 1]
    EXPECT_GT(highest, 145);
}

TEST_F(Random_, UnseededDoubleStartsFrom5489InEveryProcess) {
    // A fresh process of its own, so no earlier case has touched the generator.
    int fd[2];
    ASSERT_EQ(pipe(fd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        double r = MTRndDouble(0, 1);
        ssize_t w = write(fd[1], &r, sizeof r);
        _exit(w < 0);
    }
    close(fd[1]);
    // A draw from 0 to 1 can never be -1, so a value that was not filled in cannot pass for a
    // result.
    double r = -1;
    ASSERT_EQ(read(fd[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
    close(fd[0]);
    waitpid(pid, nullptr, 0);
    std::mt19937 reference(5489);
    EXPECT_DOUBLE_EQ(r, reference() / 4294967295.0);
}

TEST_F(Random_, RunTimeGeneratorAgreesWithPython) {
    Randomise(0x10000 + 1234);  // a 16-bit seed: 1234
    std::ostringstream ours;
    for (int i = 0; i < 50; i++) ours << Random(-100, 100) << "\n";
    // The string carries on the same sequence without a new seed, just as the Python program keeps
    // using s.
    ours << take(RandomStr(40, 3)) << "\n";
    // Seed 1234 steps to 266623053, whose upper bits give 4068; 4068 % 201 - 100 makes the first
    // number -52.
    std::string expected = python_output(
        "s=1234\n"
        "def rand():\n global s\n s=(s*214013+2531011)&0xFFFFFFFF\n return (s>>16)&0x7FFF\n"
        "for i in range(50): print(rand()%201-100)\n"
        "print(''.join(chr(48+rand()%10) for i in range(40)))\n");
    EXPECT_EQ(ours.str(), expected);
}

TEST_F(Random_, UnseededRandomStrDiffersBetweenProcesses) {
    std::string a = child_output(RandomStr, 32, 16), b = child_output(RandomStr, 32, 16);
    // Without this, a failed child that returned an empty text would count as different.
    ASSERT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST_F(Random_, StringClasses) {
    EXPECT_EQ(RandomStr(0, 3), nullptr);
    EXPECT_EQ(MTRandomStr(-4, 3), nullptr);
    MTRandomise(3);
    auto all = [](const std::string& s, const char* set) { return s.find_first_not_of(set) == std::string::npos; };
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s = take(MTRandomStr(200, 99));  // counts as class 0
    EXPECT_TRUE(all(s, letters)) << s;
    EXPECT_TRUE(s.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos);
    s = take(MTRandomStr(200, 0x8003));  // bit 15: class 0
    EXPECT_TRUE(all(s, letters));
    s = take(MTRandomStr(200, 4));
    EXPECT_TRUE(all(s, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    EXPECT_TRUE(s.find_first_of("0123456789") != std::string::npos);
    struct { int cls; const char* set; } classes[] = {{1, "abcdefghijklmnopqrstuvwxyz"}, {2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                                                     {3, "0123456789"}, {6, "0123456789ABCDEF"}, {7, "01"},
                                                     {10, "0123456789abcdef"}, {13, "01234567"},
                                                     {16, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"}};
    // This only proves that no other character occurs, not that each one in the set turns up.
    for (auto& c : classes) EXPECT_TRUE(all(take(MTRandomStr(300, c.cls)), c.set)) << c.cls;
    s = take(MTRandomStr(300, 8));
    EXPECT_GT(std::count(s.begin(), s.end(), '0'), 150);
    // Class 5: every byte kept, zero bytes included.
    bool zero = false;
    // With evenly spread bytes, 64 of them include a zero about 22 times in 100; 20 tries miss it
    // less than once in 100.
    for (int i = 0; i < 20 && !zero; i++) {
        BSTR b = MTRandomStr(64, 5);
        EXPECT_EQ(SysStringByteLen(b), 64u);
        zero = bytes_of(b).find('\0') != std::string::npos;
        SysFreeString(b);
    }
    EXPECT_TRUE(zero);
    int yes = 0;
    // Maybe reports true as -1. For a fair coin the limits lie ten standard deviations either side
    // of 200.
    for (int i = 0; i < 400; i++) yes += Maybe() == -1;
    EXPECT_GT(yes, 100);
    EXPECT_LT(yes, 300);
}
