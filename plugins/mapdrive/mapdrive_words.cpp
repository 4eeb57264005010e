/*
 * Turns the words of mapdrive into a single unmap or map call and answers "1" or "0", or the
 * letter chosen when the drive is "*"; a failed "*" gives an empty text.
 */
#include "plugins/mapdrive/mapdrive_words.h"

#include <cstring>

#include "lib/network.h"

std::string mapdrive_answer(int argc, char** argv) {
    bool remove = false, force = false;
    const char *user = nullptr, *password = nullptr;
    // -prompt and -persistent are accepted: no prompt or stored profile exists here.
    for (int i = 2; i < argc; i++) {
        // Starting at 2 lets -delete stand where the share would be; -user or -pass as the last
        // word has no value and is ignored.
        if (strcmp(argv[i], "-delete") == 0) remove = true;
        else if (strcmp(argv[i], "-force") == 0) force = true;
        else if (strcmp(argv[i], "-user") == 0 && i + 1 < argc) user = argv[++i];
        else if (strcmp(argv[i], "-pass") == 0 && i + 1 < argc) password = argv[++i];
    }
    const char* drive = argv[1];
    const char* share = argc > 2 ? argv[2] : "";
    if (remove) return net_unmap_drive(drive, force) == 0 ? "1" : "0";
    if (strcmp(drive, "*") == 0) {
        char letter[3];
        return net_map_next_free(share, user, password, letter) == 0 ? letter : "";
    }
    return net_map_drive(share, drive, user, password) == 0 ? "1" : "0";
}
