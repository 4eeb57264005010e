// The three words of the kevra and plonix interpreters, run by scripts in an interpreter that has
// the built-in set and them: empty clears the result, leakmem takes blocks that are never given
// back, tokenise prints what the list reader makes of a text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interp.h"
#include "core/startup.h"
#include "programs/front/extra_commands.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

// The built-in words but exit, and the three.
class ExtraCommands : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        moxelRegisterExtraCommands(&interp);
    }
};

std::string rule() { return std::string(75, '-') + "\n"; }

TEST_F(ExtraCommands, TheWordsAreRegistered) {
    for (const char* word : {"empty", "leakmem", "tokenise"}) EXPECT_NE(moxelGetCommand(&interp, word), nullptr) << word;
    // moxel's own set does not have them.
    moxelInterp plain{};
    moxelInitInterp(&plain);
    moxelRegisterCoreCommands(&plain, 1);
    for (const char* word : {"empty", "leakmem", "tokenise"}) EXPECT_EQ(moxelGetCommand(&plain, word), nullptr) << word;
    moxelFreeInterp(&plain);
}

TEST_F(ExtraCommands, EmptyClearsTheResultWhateverItsWords) {
    EXPECT_EQ(eval("set x abc; empty"), MOXEL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(eval("set x abc; empty 1 {2 3} [set x]"), MOXEL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(eval("set y [empty]; string length $y"), MOXEL_OK);
    EXPECT_EQ(result(), "0");
}

TEST_F(ExtraCommands, LeakmemTakesBlocksItNeverGivesBack) {
    struct leak_case {
        const char* words;
        size_t bytes;
    };
    const std::vector<leak_case> cases = {
        {"leakmem", 8192}, {"leakmem 100", 100}, {"leakmem 0", 1},  {"leakmem -5", 1},
        {"leakmem abc", 1}, {"leakmem 12x", 12},  {"leakmem {}", 1}, {"leakmem 3 7", 3},
    };
    for (const leak_case& c : cases) {
        size_t blocks = moxelLeakedBlocks(), bytes = moxelLeakedBytes();
        // No result of its own: the one standing stays.
        EXPECT_EQ(eval(std::string("set keep standing; ") + c.words), MOXEL_OK) << c.words;
        EXPECT_EQ(result(), "standing") << c.words;
        EXPECT_EQ(moxelLeakedBlocks(), blocks + 1) << c.words;
        EXPECT_EQ(moxelLeakedBytes(), bytes + c.bytes) << c.words;
    }
}

TEST_F(ExtraCommands, TokenisePrintsTheListReadersElements) {
    struct token_case {
        const char* script;
        std::vector<std::string> tokens;
    };
    const std::vector<token_case> cases = {
        {"tokenise {a b c}", {"a", "b", "c"}},
        {"tokenise {one {two three} \"four five\" {} six}", {"one", "two three", "four five", "", "six"}},
        {"tokenise {{a {b c}} d}", {"a {b c}", "d"}},
        {"tokenise {x  \n\t z}", {"x", "z"}},
        {"tokenise {}", {}},
        {"tokenise {first second} ignored words", {"first", "second"}},
    };
    for (const token_case& c : cases) {
        capture::pipe_stream out;
        EXPECT_EQ(eval(std::string("set keep standing; ") + c.script), MOXEL_OK) << c.script;
        EXPECT_EQ(result(), "standing") << c.script;
        std::string want = std::to_string(c.tokens.size()) + " token(s)\n" + rule();
        for (size_t i = 0; i < c.tokens.size(); ++i) want += std::to_string(i) + ": '" + c.tokens[i] + "'\n";
        EXPECT_EQ(out.text(), want) << c.script;
    }
}

TEST_F(ExtraCommands, TokeniseWithoutAWordFailsSilently) {
    capture::pipe_stream out;
    EXPECT_EQ(eval("tokenise"), MOXEL_ERROR);
    EXPECT_EQ(out.text(), "");
}

TEST_F(ExtraCommands, TokenisePrintsLongTokensWhole) {
    // Longer than one formatted console line.
    std::string big(30000, 'q');
    capture::pipe_stream out;
    EXPECT_EQ(eval("tokenise [list short [string repeat q 30000]]"), MOXEL_OK);
    EXPECT_EQ(out.text(), "2 token(s)\n" + rule() + "0: 'short'\n1: '" + big + "'\n");
}

}  // namespace
