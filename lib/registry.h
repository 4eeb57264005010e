// The registry stand-in: one file-backed store of typed values shared by the utility library,
// the event-log source records and the registry plug-in. Keys are folders (names kept in lower
// case, as registry keys ignore case) under one folder per root key; each key's values live in
// its file "values", rewritten whole through a temporary file and a rename, with writers locked
// against each other by flock on the store's ".lock" file. The store's folder is MOXEL_REGISTRY,
// else $XDG_CONFIG_HOME/moxel/registry, else ~/.config/moxel/registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Value types, as the registry numbers them.
constexpr uint32_t REG_TYPE_SZ = 1, REG_TYPE_EXPAND_SZ = 2, REG_TYPE_BINARY = 3, REG_TYPE_DWORD = 4,
                   REG_TYPE_MULTI_SZ = 7;
// Root keys: the low 32 bits of HKEY_CLASSES_ROOT (0x80000000) to HKEY_CURRENT_CONFIG (0x80000005).
constexpr uint32_t REG_ROOT_CLASSES = 0x80000000u, REG_ROOT_CURRENT_USER = 0x80000001u,
                   REG_ROOT_LOCAL_MACHINE = 0x80000002u, REG_ROOT_USERS = 0x80000003u;

// Result codes are Windows error numbers: 0 done, 2 not found, 5 refused, 87 a bad argument
// (unknown root, empty or over-long key path, a ".." step), 1018 the store cannot be written.
int reg_create_key(uint32_t root, const char* subkey);
bool reg_key_exists(uint32_t root, const char* subkey);
// Reads a value; the key is never created.
int reg_read_value(uint32_t root, const char* subkey, const char* name, uint32_t* type, std::string* data);
// Writes a value, creating the key.
int reg_write_value(uint32_t root, const char* subkey, const char* name, uint32_t type, const std::string& data);
int reg_delete_value(uint32_t root, const char* subkey, const char* name);
// Deletes a key that has no subkeys (5 when it has some).
int reg_delete_key(uint32_t root, const char* subkey);
int reg_list_subkeys(uint32_t root, const char* subkey, std::vector<std::string>* names);
int reg_list_values(uint32_t root, const char* subkey, std::vector<std::string>* names);
// The store's folder.
std::string reg_store_folder();
