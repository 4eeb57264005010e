// The words of mapdrive to the connection it asks for, apart from the command so that a test can
// run it over a stand-in mount call.
#pragma once

#include <string>

// argv as the command gets it (argc >= 2): the answer text.
std::string mapdrive_answer(int argc, char** argv);
