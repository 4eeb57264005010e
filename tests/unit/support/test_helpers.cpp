// The helpers other tests stand on: scratch folders and parameterised test names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/param_names.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Uses lstat so that a symbolic link counts as itself, even when its target is gone.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
void touch(const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fclose(f);
}

// The inner block ends the life of both folders, so their destructors have run before the checks
// below it. The folder outside is declared first and outlives them, which lets the test see
// whether cleaning up reached through the link.
TEST(ScratchDir, EachIsNewAndGoesWithEverythingInIt) {
    moxel_test::ScratchDir outside("moxel-helpers-outside");
    touch(outside.file("kept"));
    std::string first_path, second_path;
    {
        moxel_test::ScratchDir first("moxel-helpers");
        moxel_test::ScratchDir second("moxel-helpers");
        first_path = first.path();
        second_path = second.path();
        EXPECT_NE(first_path, second_path);
        EXPECT_TRUE(exists(first_path));
        // What tests leave behind: nested, read-only folders and files, and a link out of the folder.
        ASSERT_EQ(mkdir(first.file("sub").c_str(), 0700), 0);
        touch(first.file("sub/file"));
        ASSERT_EQ(chmod(first.file("sub/file").c_str(), 0400), 0);
        // Write access is taken from the folder last, because creating the file in it needs that
        // access. Removing the file needs it too, so the destructor has to give it back first.
        ASSERT_EQ(chmod(first.file("sub").c_str(), 0500), 0);
        ASSERT_EQ(symlink(outside.path().c_str(), first.file("link").c_str()), 0);
    }
    EXPECT_FALSE(exists(first_path));
    EXPECT_FALSE(exists(second_path));
    // The link was removed, not followed.
    EXPECT_TRUE(exists(outside.file("kept")));
    struct stat st;
    // The folder must still have the 0700 that mkdtemp gave it.
    ASSERT_EQ(stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ScratchDir, LivesUnderTmpdir) {
    moxel_test::ScratchDir root("moxel-helpers-root");
    const char* saved = getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards the pointer
    // serves only to tell an unset variable from an empty one.
    std::string old = saved ? saved : "";
    setenv("TMPDIR", root.c_str(), 1);
    {
        moxel_test::ScratchDir inner("moxel-helpers");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(inner.path().rfind(root.path() + "/moxel-helpers-", 0), 0u) << inner.path();
    }
    // mkdtemp makes only the last folder of a path, so a missing parent makes the constructor
    // throw.
    setenv("TMPDIR", (root.path() + "/missing").c_str(), 1);
    EXPECT_THROW(moxel_test::ScratchDir("moxel-helpers"), std::runtime_error);
    if (saved)
        setenv("TMPDIR", old.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// Googletest accepts only ASCII letters, digits and underscores in a parameter name, and no empty
// name. The unsigned char matters because isalnum is undefined for negative values.
bool valid_name(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!isalnum(c) && c != '_') return false;
    return true;
}

TEST(ParamNames, ReadableValidAndUniqueWithinAnInstantiation) {
    struct Case {
        std::vector<std::string> fields;
        std::string want;
    } cases[] = {
        {{"+", "1", "2"}, "plus_1_2"},
        {{"-", "1", "2"}, "minus_1_2"},
        {{"+", "1", "2"}, "plus_1_2_2"},  // a repeat gets a number
        {{"<<", "-8", "1.5"}, "ltlt_neg8_1_5"},
        {{"", "a b\tc"}, "empty_a_b_c"},
        {{moxel_test::spelled("a\r\n{b}"), "x"}, "a_crlflc_b_rc_x"},
        {{moxel_test::spelled("1 << 62")}, "1_ltlt_62"},
        {{moxel_test::text_or(nullptr)}, "null"},
        {{std::string(200, 'q')}, std::string(64, 'q')},
        {{"\xC3\xA9t\xC3\xA9"}, "t"},
    };
    std::set<std::string> seen;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The cases must run in index order, because a repeat is numbered against the names given
        // since index 0: the third case meets "plus_1_2" again and becomes "plus_1_2_2".
        std::string name = moxel_test::param_name(i, cases[i].fields);
        EXPECT_EQ(name, cases[i].want) << i;
        EXPECT_TRUE(valid_name(name)) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // The next instantiation starts again at index 0 and may use the same names.
    EXPECT_EQ(moxel_test::param_name(0, {"+", "1", "2"}), "plus_1_2");
    // The number comes back only because index 0 has just used the plain name in this new round.
    EXPECT_EQ(moxel_test::param_name(1, {"+", "1", "2"}), "plus_1_2_2");
}

}  // namespace
