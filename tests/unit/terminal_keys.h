// A test of code that waits for keys on a terminal: a pseudo-terminal is the console and the key
// input, and keys are typed on it from a thread of their own while the code waits. Each group is
// typed after a pause, so that the code has started (a dialog drops what was typed ahead) and an
// Esc stands alone instead of starting a sequence with the next key.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/keys.h"
#include "tests/unit/platform/stream_capture.h"

namespace moxel_test {

class TerminalKeysTest : public ::testing::Test {
protected:
    capture::pty_stream t;
    std::thread typist;

    void SetUp() override {
        ASSERT_TRUE(t.ok());
        keys_attach(t.slave);
    }
    void TearDown() override {
        wait_typed();
        keys_attach(-1);
    }
    // Starts typing the groups, each after a pause.
    void type_later(std::vector<std::string> groups) {
        wait_typed();
        typist = std::thread([this, groups]() {
            for (const std::string& g : groups) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                t.type(g);
            }
        });
    }
    // Returns once every group is typed.
    void wait_typed() {
        if (typist.joinable()) typist.join();
    }
};

}  // namespace moxel_test
