// The INI plug-in's line scanner and the profile writer it writes through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/private_profile.h"
#include "plugins/ini/ini_file.h"
#include "tests/unit/scratch_dir.h"

namespace {

struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
    const char* value;  // NULL: not found
};

TEST(IniRead, FindsValuesByTheScannersRules) {
    const ReadCase cases[] = {
        {"[Main]\r\nname=Fred ; a comment\r\n", "Main", "name", "Fred"},
        {"[Main]\r\nname =Fred\r\n", "Main", "name", nullptr},  // a blank before "=" is another key
        {"[ Main\t]\nname=x\n", "main", "NAME", "x"},
        {"[]\nname=x\n", "", "name", nullptr},
        {"[Main\nname=x\n", "Main", "name", nullptr},
        {"[Main]\nname=first\nname=second\n", "Main", "name", "first"},
        {"[Main]\n   name=\t padded \t\n", "Main", "name", "padded"},
        {"[Main]\nname=;all comment\n", "Main", "name", ""},
        {"[Other]\nname=no\n[Main]\nname=yes\n", "Main", "name", "yes"},
        {"[Main]\n[Next]\nname=x\n", "Main", "name", nullptr},       // the next section ends the search
        {"[Main]\nother=1\n[\nname=x\n", "Main", "name", nullptr},    // any line starting "[" ends it
        {"[Main]\n\n\nname=x", "Main", "name", "x"},                   // empty lines, no line end
        {"[Main]\nname=x = y\n", "Main", "name", "x = y"},
        {"[Main]\r\r\nname=x\r\r\n", "Main", "name", "x"},
        {"[A]\nk=1\n[A]\nk=2\n", "A", "k", "1"},
    };
    for (const ReadCase& c : cases) {
        std::string text = c.text;
        std::string value;
        bool found = ini_find_value(text, c.section, c.key, &value);
        EXPECT_EQ(found, c.value != nullptr) << c.text;
        if (found && c.value) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // A NUL byte cuts its line; the lines after it still count.
    std::string with_nul("[Main]\nname=a\0b\nnext=c\n", 23);
    std::string value;
    EXPECT_TRUE(ini_find_value(with_nul, "Main", "name", &value));
    EXPECT_EQ(value, "a");
    EXPECT_TRUE(ini_find_value(with_nul, "Main", "next", &value));
    EXPECT_EQ(value, "c");
}

TEST(IniRead, LongLinesAreReadWhole) {
    std::string value(5000, 'v');
    std::string text = "[S]\nlong=" + value + "\n" + std::string(3000, 'x') + "k=trap\nk=real\n";
    std::string got;
    EXPECT_TRUE(ini_find_value(text, "S", "long", &got));
    EXPECT_EQ(got, value);
    // The tail of a long line never reads as a line of its own.
    EXPECT_TRUE(ini_find_value(text, "S", "k", &got));
    EXPECT_EQ(got, "real");
}

struct EditCase {
    const char* name;
    const char* section;
    const char* before;
    const char* key;    // NULL: delete the section
    const char* value;  // NULL: delete the key
    const char* after;
};

TEST(ProfileEdit, EditsInPlace) {
    const EditCase cases[] = {
        {"replace keeps the place and CR LF", "A", "[A]\r\nx=1\r\nk=old\r\ny=2\r\n", "K", "new",
         "[A]\r\nx=1\r\nK=new\r\ny=2\r\n"},
        {"replace a key written with blanks", "A", "[A]\nk = old\n", "k", "new", "[A]\nk=new\n"},
        {"new key after the last line of the section", "A", "[A]\nx=1\n\n[B]\ny=2\n", "k", "v",
         "[A]\nx=1\nk=v\n\n[B]\ny=2\n"},
        {"new key in an empty section", "A", "[A]\n[B]\n", "k", "v", "[A]\nk=v\n[B]\n"},
        {"new key after a last line without a line end", "A", "[A]\r\nx=1", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
        {"new section at the end", "B", "; head\r\n[A]\r\nx=1", "k", "v", "; head\r\n[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"new file", "B", "", "k", "v", "[B]\r\nk=v\r\n"},
        {"delete every line of the key", "A", "[A]\nk=1\nx=2\nK=3\n[B]\nk=4\n", "k", nullptr, "[A]\nx=2\n[B]\nk=4\n"},
        {"delete a missing key", "A", "[A]\nx=1\n", "k", nullptr, "[A]\nx=1\n"},
        {"delete the section", "A", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", nullptr, nullptr, "[B]\ny=2\n"},
        {"comments stay", "A", "[A]\n;k=commented\nk=1\n", "k", "2", "[A]\n;k=commented\nk=2\n"},
    };
    for (const EditCase& c : cases) {
        std::string text = c.before;
        const char* section = c.section;
        if (c.key) {
            profile_entry e = {c.key, c.value};
            profile_edit_text(text, section, &e, 1);
        } else {
            profile_edit_text(text, section, nullptr, 0);
        }
        EXPECT_EQ(text, c.after) << c.name;
    }
}

// A NUL byte ends a line for the reader; the editor finds sections and keys the same way, so that
// what it writes is what the reader finds.
TEST(ProfileEdit, LinesEndAtANulByteAsForTheReader) {
    std::string text("[s\0 ]\nk=1\n[s]\nk=2\nk\0=3\n", 23);
    profile_entry e = {"K", "new"};
    profile_edit_text(text, "S", &e, 1);
    EXPECT_EQ(text, std::string("[s\0 ]\nk=1\n[s]\nK=new\nk\0=3\n", 25));
    std::string value;
    EXPECT_TRUE(ini_find_value(text, "s", "k", &value));
    EXPECT_EQ(value, "new");
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(IniFiles, WriteThenReadBack) {
    moxel_test::ScratchDir dir("moxel-ini");
    std::string f = dir.file("t.ini");
    EXPECT_EQ(ini_write_value(f.c_str(), "Main", "name", "Fred"), 1);
    EXPECT_EQ(ini_write_value(f.c_str(), "Main", "town", "Ely"), 1);
    EXPECT_EQ(ini_write_value(f.c_str(), "Other", "name", "Bob"), 1);
    EXPECT_EQ(slurp(f), "[Main]\r\nname=Fred\r\ntown=Ely\r\n[Other]\r\nname=Bob\r\n");
    char* v = ini_read_value_alloc(f.c_str(), "main", "NAME");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "Fred");
    free(v);
    EXPECT_EQ(ini_write_value(f.c_str(), "Main", "name", ""), 1);  // an empty value deletes the key
    EXPECT_EQ(ini_read_value_alloc(f.c_str(), "Main", "name"), nullptr);
    EXPECT_EQ(ini_write_value(f.c_str(), "Other", "", ""), 1);  // an empty key the section
    EXPECT_EQ(slurp(f), "[Main]\r\ntown=Ely\r\n");

    // Refused: nothing changes.
    const char* refused[][3] = {{"", "k", "v"}, {"Main", "a=b", "v"}, {"Main", "k", "two\nlines"},
                                {"Main", "k\r", "v"}, {"Ma\nin", "k", "v"}, {"Ma]in", "k", "v"}};
    for (auto& r : refused) EXPECT_EQ(ini_write_value(f.c_str(), r[0], r[1], r[2]), 0) << r[0] << r[1] << r[2];
    EXPECT_EQ(ini_write_value("", "Main", "k", "v"), 0);
    EXPECT_EQ(slurp(f), "[Main]\r\ntown=Ely\r\n");

    // Deleting from a file that does not exist succeeds and makes no file.
    std::string none = dir.file("none.ini");
    EXPECT_EQ(ini_write_value(none.c_str(), "Main", "k", ""), 1);
    EXPECT_NE(access(none.c_str(), F_OK), 0);
}

TEST(IniFiles, ArraysGoInOneRewrite) {
    moxel_test::ScratchDir dir("moxel-ini");
    std::string f = dir.file("a.ini");
    spit(f, "[S]\nitem=bare\nitem5=far\n");
    std::vector<std::string> values = {"one", "two", "three"};
    EXPECT_EQ(ini_write_array(f.c_str(), "item", values, "S"), 3);
    EXPECT_EQ(slurp(f), "[S]\nitem=bare\nitem5=far\nitem1=one\nitem2=two\nitem3=three\n");
    std::vector<std::string> read;
    EXPECT_EQ(ini_read_array(f.c_str(), "item", &read, 1000, "S"), 5);
    EXPECT_EQ(read, (std::vector<std::string>{"bare", "one", "two", "three", "far"}));
    read.clear();
    EXPECT_EQ(ini_read_array(f.c_str(), "item", &read, 3, "S"), 3);  // item, item1, item2
    EXPECT_EQ(ini_read_array(f.c_str(), "item", &read, 0, "S"), 0);
    // An element that would make lines of its own is not written; the others are.
    EXPECT_EQ(ini_write_array(f.c_str(), "x", {"a", "b\nc", "d"}, "S"), 2);
    char* v = ini_read_value_alloc(f.c_str(), "S", "x3");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "d");
    free(v);
}

TEST(IniFiles, TheFileIsReplacedWholeOrNotAtAll) {
    moxel_test::ScratchDir dir("moxel-ini");
    std::string f = dir.file("keep.ini");
    spit(f, "[A]\nx=1\n");
    chmod(f.c_str(), 0640);
    EXPECT_EQ(profile_write_string("A", "y", "2", f.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the mode stays

    // A link is followed: the file it names is edited, the link stays a link.
    std::string link = dir.file("link.ini");
    ASSERT_EQ(symlink(f.c_str(), link.c_str()), 0);
    EXPECT_EQ(profile_write_string("A", "z", "3", link.c_str()), 1);
    EXPECT_EQ(slurp(f), "[A]\nx=1\ny=2\nz=3\n");
    struct stat lst;
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));

    // A read-only file is refused with error 5, even for root, and left as it was.
    chmod(f.c_str(), 0444);
    EXPECT_EQ(profile_write_string("A", "x", "9", f.c_str()), 0);
    EXPECT_EQ(get_last_error(), 5u);
    EXPECT_EQ(slurp(f), "[A]\nx=1\ny=2\nz=3\n");
    chmod(f.c_str(), 0644);

    // A folder is no INI file; a file in a missing folder cannot be made. No temporary is left.
    EXPECT_EQ(profile_write_string("A", "x", "1", dir.c_str()), 0);
    EXPECT_EQ(profile_write_string("A", "x", "1", dir.file("no/such.ini").c_str()), 0);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // keep.ini and link.ini
}

}  // namespace
