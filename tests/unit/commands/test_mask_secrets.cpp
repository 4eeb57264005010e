// Passwords of encrypt, decrypt and http inside shown script texts: masked at any nesting, and
// texts cut short or with unbalanced braces never crash nor show the password.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Feeds script texts to moxelMaskSecrets and checks what comes back. Whole texts are compared
// exactly with a table; texts cut short are only searched for a piece of the password. The text
// goes in as pointer and length, so a cut may end in the middle of a word.
class MaskSecretsTest : public moxel_test::InterpFixture {};

std::string mask(const std::string& s) { return moxelMaskSecrets(s.data(), s.size()); }

TEST_F(MaskSecretsTest, PasswordsAtEveryNesting) {
    struct Case {
        const char* text;
        // The stars are eight for pw1 and for "pw 1" alike, so they do not tell the length.
        // Comments and braced text without a password come back unchanged.
        const char* shown;
    } cases[] = {
        {"encrypt abc pw1", "encrypt abc ********"},
        {"decrypt abc -var pw1", "decrypt abc -var ********"},
        {"catch {http http://h/ -u bob -p pw1}", "catch {http http://h/ -u ******** -p ********}"},
        {"catch {catch {encrypt x pw1}}", "catch {catch {encrypt x ********}}"},
        {"set v [encrypt x pw1]; puts ok", "set v [encrypt x ********]; puts ok"},
        {"if 1 {http h -p pw1}", "if 1 {http h -p ********}"},
        {"if 1 {\n  set a 1\n  catch {set b [decrypt $c pw1]}\n}", "if 1 {\n  set a 1\n  catch {set b [decrypt $c ********]}\n}"},
        {"puts \"a [encrypt x pw1] b\"", "puts \"a [encrypt x ********] b\""},
        {"encrypt x \"pw 1\"", "encrypt x ********"},
        {"encrypt x {pw 1}", "encrypt x ********"},
        {"catch {[encrypt x [decrypt y pw1]]}", "catch {[encrypt x ********]}"},
        {"encrypt {*}$args pw1", "encrypt {*}******** ********"},
        {"http h {*}$o -p pw1 -t 3", "http h {*}$o -p ******** -t 3"},
        {"# encrypt x pw1\nputs a", "# encrypt x pw1\nputs a"},
        {"puts {encrypt x}", "puts {encrypt x}"},
    };
    for (const Case& c : cases) EXPECT_EQ(mask(c.text), c.shown) << c.text;
}

// A text cut anywhere (as the stack trace and the echoes cut it) shows no piece of the password.
TEST_F(MaskSecretsTest, CutAndUnbalancedTextsShowNoPassword) {
    const std::string texts[] = {
        "catch {if 1 {http http://h/ -u bob -p Sesame77}}",
        "catch {puts \"[encrypt abc Sesame77]\"}",
        "if 1 {{{ encrypt x Sesame77",
        "if 1 }}} {encrypt x Sesame77}",
        "catch {set a [decrypt x Sesame77",
    };
    for (const std::string& t : texts) {
        size_t at = t.find("Sesame77");
        // Starts with one character of the password inside the cut and ends with the whole text.
        for (size_t cut = at + 1; cut <= t.size(); ++cut) {
            std::string shown = moxelMaskSecrets(t.data(), cut);
            // Four letters are enough to fail, so a password shown in part is found too.
            EXPECT_EQ(shown.find("Sesa"), std::string::npos) << t.substr(0, cut) << " -> " << shown;
        }
    }
    std::string deep;
    // Leaves 200 braces open in front of the command, so the masking has to follow them without a
    // closing one.
    for (int i = 0; i < 200; ++i) deep += "catch {";
    deep += "encrypt x Sesame77";
    EXPECT_EQ(mask(deep).find("Sesame77"), std::string::npos);
    // Nothing here is secret, so the length must stay: 3 + 3 + 3 + 2 = 11 characters.
    EXPECT_EQ(mask("{").size(), 1u);
    EXPECT_EQ(mask("}}}{{{[[[]\"").size(), 11u);
}

}  // namespace
