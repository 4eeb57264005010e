// moxel_db: db, DBX1 record database files worked on record by record through one record
// buffer per open file, addressed by handles of the plug-in's handle table.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "plugins/db/xbase.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/handle_table.h"

// Runs the db command, whose second word picks an operation on a record file. create and open
// register an XBase object in g_handle_table and return its id; the operations on an open file
// find the object again by that id, and close removes and deletes it. Data passes through the
// object's one record buffer: get loads a record into it, field and set read and change parts of
// it, and put writes it out, so a set reaches the file only through a later put. Files still open
// at unload are closed by _lib_cleanup.
MOXEL_PLUGIN_IDENTITY(107, "20220130", "Simple Database Plugin", false);
MOXEL_PLUGIN_COMMANDS("db");
MOXEL_PLUGIN_FUNCTIONS("dorvoDB");

namespace {

// Status of the last create or open that XBase refused, shared by all handles. A later success
// does not reset it; "db error" without a code shows its text.
int32_t db_last_error = 0;

XBase* lookup(const char* word) {
    return static_cast<XBase*>(find_handle_item(g_handle_table, handle_from_text(word)));
}

void set_number(moxelInterp* interp, int64_t value) {
    char out[32];
    snprintf(out, sizeof out, "%" PRId64, value);
    moxel_set_result(interp, out);
}

// The table entry goes first, so no id leads to a deleted object. The destructor closes a file
// that is still open and frees the buffers, so callers need no close of their own.
void discard(int64_t id, XBase* db) {
    remove_handle_item(g_handle_table, id);
    delete db;
}

int invalid_handle(char** argv) {
    ConsolePrintf("%s %s: Invalid handle %s\r\n", argv[0], argv[1], argv[2]);
    return 1;
}

// Splits a list text with the host; the elements as strings.
std::vector<std::string> split(const char* text) {
    std::vector<std::string> out;
    char** words = nullptr;
    int n = moxel_host.split_list(text, &words, 0);
    // Each element is copied into a string, because the host's array is freed right after the
    // loop. A NULL element becomes an empty string, and a count of 0 or less gives an empty
    // vector.
    for (int i = 0; i < n; ++i) out.emplace_back(words && words[i] ? words[i] : "");
    if (words) moxel_host.free_string_array(&words, n);
    return out;
}

// A new object in the table, or NULL after the allocation message.
XBase* new_object(int64_t* id, const char* message) {
    auto* db = new (std::nothrow) XBase();
    if (!db) {
        ConsolePrintf("db: Failed to allocate object\r\n");
        return nullptr;
    }
    *id = register_handle_item(g_handle_table, db);
    // An id of 0 means the table did not take the object, so it is still owned here and must be
    // deleted. The caller's message is used as a format and must hold exactly one %li.
    if (*id == 0) {
        ConsolePrintf(message, static_cast<long>(g_handle_table.count) + 1);
        delete db;
        return nullptr;
    }
    return db;
}

// The object is in the table before the arguments are checked, so each failure after this point
// has to call discard or the handle stays behind.
int cmd_create(moxelInterp* interp, int argc, char** argv) {
    moxel_source_line = __LINE__;
    int64_t id = 0;
    XBase* db = new_object(&id, "db: Failed to allocate object %li\r\n");
    if (!db) return 1;
    if (!*argv[2]) {
        discard(id, db);
        moxel_set_result(interp, "db: Missing filename");
        return 1;
    }
    // The comment is the fifth word unless that is the overwrite flag.
    const char* comment = argc > 4 && strcmp(argv[4], "-y") != 0 ? argv[4] : nullptr;
    bool overwrite = false;
    for (int i = 3; i < argc; ++i)
        if (strcmp(argv[i], "-y") == 0) overwrite = true;
    moxel_source_line = __LINE__;
    // The list is split twice: elements "name 20" and "city 30" are each split again into a name
    // and a size. Words after the second are ignored.
    std::vector<std::string> elements = split(argv[3]);
    std::vector<std::string> names;
    std::vector<int64_t> sizes;
    for (const std::string& element : elements) {
        std::vector<std::string> words = split(element.c_str());
        if (words.size() < 2) {
            ConsolePrintf("db: Invalid field descriptor list (count %li)\r\n", static_cast<long>(words.size()));
            discard(id, db);
            return 1;
        }
        // handle_from_text also serves as the number parser here. Only sizes below 1 are refused
        // at this point; db_create checks that their sum fits the record length.
        int64_t size = handle_from_text(words[1].c_str());
        if (size < 1) {
            ConsolePrintf("db: Invalid field descriptor list\r\n");
            discard(id, db);
            return 1;
        }
        names.push_back(words[0]);
        sizes.push_back(size);
    }
    // The pointers are taken only after names is complete, since a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<const char*> name_texts;
    for (const std::string& n : names) name_texts.push_back(n.c_str());
    moxel_source_line = __LINE__;
    int32_t status = db->db_create(argv[2], static_cast<int32_t>(sizes.size()), sizes.empty() ? nullptr : sizes.data(),
                                   name_texts.empty() ? nullptr : name_texts.data(), comment, overwrite);
    if (status != 0) {
        db_last_error = status;
        ConsolePrintf("%s %s: Failed with error %li\r\n", argv[0], argv[1], static_cast<long>(status));
        // On failure the result holds the status, not a handle; only the return value of 1 tells a
        // script which of the two it got.
        set_number(interp, status);
        discard(id, db);
        return 1;
    }
    set_number(interp, id);
    return 0;
}

int cmd_open(moxelInterp* interp, int argc, char** argv) {
    moxel_source_line = __LINE__;
    if (!*argv[2]) {
        ConsolePrintf("%s %s: Invalid filename %s\r\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    int64_t id = 0;
    XBase* db = new_object(&id, "xbase: Failed to allocate object %li\n");
    if (!db) return 1;
    // "ro" counts only as the last word, after the file name. Otherwise the file is opened for
    // reading and writing, which fails on a file the user may not write.
    bool read_only = argc >= 4 && strcmp(argv[argc - 1], "ro") == 0;
    int32_t status = db->open(argv[2], !read_only);
    if (status != 0) {
        db_last_error = status;
        ConsolePrintf("db open: Error: %s %s\n", db_error_text[status], argv[2]);
        moxel_set_result(interp, "0");
        discard(id, db);
        return 1;
    }
    set_number(interp, id);
    return 0;
}

int cmd_close(moxelInterp* interp, int argc, char** argv) {
    bool nocomplain = false;
    for (int i = 3; i < argc; ++i)
        if (strcmp(argv[i], "-nocomplain") == 0) nocomplain = true;
    int64_t id = handle_from_text(argv[2]);
    auto* db = static_cast<XBase*>(find_handle_item(g_handle_table, id));
    if (!db) {
        moxel_set_result(interp, "0");
        // The result is "0" either way; -nocomplain suppresses the message and turns the failure
        // into a normal return.
        return nocomplain ? 0 : invalid_handle(argv);
    }
    db->close();
    discard(id, db);
    moxel_set_result(interp, "1");
    return 0;
}

int cmd_set(moxelInterp* interp, int argc, char** argv) {
    int64_t field = handle_from_text(argv[3]);
    // Field numbers start at 0, so only negative ones are refused here; set_field checks the upper
    // end. A handle word that parses to 0 gets this message too, not the one for an invalid
    // handle.
    if (field < 0 || handle_from_text(argv[2]) == 0) {
        ConsolePrintf("%s %s: Invalid field reference %li\r\n", argv[0], argv[1], static_cast<long>(field));
        return 1;
    }
    XBase* db = lookup(argv[2]);
    if (!db) return invalid_handle(argv);
    char* from_var = nullptr;
    const char* value = argv[4];
    // "-var" counts only as a last word after the value, so "db set 1 0 -var" stores the text -var
    // itself. With it, argv[4] names a variable, and its text belongs to this function until
    // host_free.
    if (argc >= 6 && strcmp(argv[argc - 1], "-var") == 0) {
        if (moxel_read_var(interp, argv[4], &from_var) != 0) {
            ConsolePrintf("%s %s: No such variable %s\r\n", argv[0], argv[1], argv[4]);
            moxel_set_result(interp, "");
            return 1;
        }
        value = from_var;
    }
    int ok = db->set_field(field, value);
    // Freed only after set_field, which has copied the text into the record buffer.
    if (from_var) moxel_host.host_free(from_var);
    moxel_set_result(interp, ok ? "1" : "0");
    return 0;
}

// put and field: a bad number or handle is reported with the exception line after it.
int exception_line(char** argv) {
    ConsolePrintf("%s %s: Exception\r\n", argv[0], argv[1]);
    return 1;
}

int db_command(moxelInterp* interp, int argc, char** argv) {
    struct subcommand {
        const char* name;
        int min_words;
    };
    // The minimum counts every word including "db": get needs 4, as in "db get 1 7". A known name
    // with too few words ends in the same "Unknown error" as an unknown name.
    static const subcommand kSubcommands[] = {
        {"create", 3},    {"open", 3},      {"close", 3}, {"get", 4},     {"set", 5},    {"put", 4},
        {"field", 4},     {"count", 3},     {"fieldcount", 3}, {"fieldsize", 4}, {"fieldname", 4}, {"time", 3},
        {"comment", 4},   {"info", 3},      {"is_db", 3}, {"error", 2}};
    const char* which = nullptr;
    for (const subcommand& s : kSubcommands)
        if (argc >= s.min_words && strcmp(argv[1], s.name) == 0) {
            which = s.name;
            break;
        }
    if (!which) {
        moxel_set_result(interp, "db: Unknown error");
        return 1;
    }
    std::string sub = which;
    moxel_source_line = __LINE__;
    if (sub == "create") return cmd_create(interp, argc, argv);
    if (sub == "open") return cmd_open(interp, argc, argv);
    if (sub == "close") return cmd_close(interp, argc, argv);
    if (sub == "set") return cmd_set(interp, argc, argv);
    if (sub == "error") {
        int64_t code = argc > 2 ? handle_from_text(argv[2]) : db_last_error;
        // The range check keeps a code given by the script inside the table of texts.
        moxel_set_result(interp, code >= 0 && code < kDbxStatusCount ? db_error_text[code] : "Unknown error code");
        return 0;
    }
    if (sub == "get") {
        int64_t n = handle_from_text(argv[3]);
        // Record numbers start at 1, unlike field numbers.
        if (n < 1) {
            ConsolePrintf("%s %s: Invalid record %li\r\n", argv[0], argv[1], static_cast<long>(n));
            return 1;
        }
        XBase* db = lookup(argv[2]);
        if (!db) return invalid_handle(argv);
        // A record that cannot be read is no command failure: the result is "0" and the return
        // value still 0. put reports a failed write the same way.
        moxel_set_result(interp, db->read_record(n) ? "1" : "0");
        return 0;
    }
    if (sub == "put") {
        int64_t n = handle_from_text(argv[3]);
        if (n < 1 || handle_from_text(argv[2]) == 0) {
            ConsolePrintf("%s %s: Bad record number %li\r\n", argv[0], argv[1], static_cast<long>(n));
            return exception_line(argv);
        }
        XBase* db = lookup(argv[2]);
        if (!db) {
            invalid_handle(argv);
            return exception_line(argv);
        }
        moxel_set_result(interp, db->write_record(n) ? "1" : "0");
        return 0;
    }
    if (sub == "field") {
        int64_t n = handle_from_text(argv[3]);
        if (n < 0 || handle_from_text(argv[2]) == 0) {
            ConsolePrintf("%s %s: Bad field number %li\r\n", argv[0], argv[1], static_cast<long>(n));
            return exception_line(argv);
        }
        XBase* db = lookup(argv[2]);
        if (!db) {
            invalid_handle(argv);
            return exception_line(argv);
        }
        // The text is a malloc copy owned by the caller. NULL, for a field out of range, shows as
        // an empty result, the same as an empty field.
        char* text = db->get_field(n);
        moxel_set_result(interp, text ? text : "");
        free(text);
        return 0;
    }
    // The rest fail quietly on an unknown handle, leaving the result as it stands.
    XBase* db = lookup(argv[2]);
    if (!db) return 1;
    if (sub == "count") set_number(interp, db->record_count());
    else if (sub == "fieldcount") set_number(interp, db->field_count());
    else if (sub == "fieldsize") set_number(interp, db->field_size(handle_from_text(argv[3])));
    else if (sub == "fieldname") moxel_set_result(interp, db->field_name(handle_from_text(argv[3])));
    else if (sub == "time") {
        char* text = db->time_text();
        moxel_set_result(interp, text ? text : "");
        free(text);
    } else if (sub == "comment") db->set_comment(argv[3]);
    else if (sub == "info") {
        if (argc > 3 && strcmp(argv[3], "-list") == 0) {
            char* text = db->info(true);
            moxel_set_result(interp, text ? text : "{}");
            free(text);
        } else {
            // This form prints to the console and returns NULL, so there is nothing to free and
            // the result is left alone.
            db->info(false);
        }
    } else if (sub == "is_db") set_number(interp, db->is_db());
    return 0;
}

}  // namespace

// Open databases are closed when the library goes, so their files are not left open.
MOXEL_PLUGIN_EXPORT int _lib_cleanup(int) {
    // Removing an entry changes the table, so each pass takes the first one until none is left. r
    // is a copy, which keeps the object pointer usable after its entry is gone.
    while (g_handle_table.count > 0) {
        handle_record r = g_handle_table.records[0];
        auto* db = static_cast<XBase*>(r.object);
        remove_handle_item(g_handle_table, r.id);
        if (db) db->close();
        delete db;
    }
    return 0;
}

MOXEL_PLUGIN_EXPORT int dorvoDB(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s arg\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        return db_command(interp, argc, argv);
    });
}
