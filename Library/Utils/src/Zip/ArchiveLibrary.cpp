// libarchive, loaded at the first archive call (Loader/LateLibrary.h; the
// environment variable DOCK_LIBARCHIVE may name another file). Linked, it and
// the five libraries it needs (libxml2 among them) were mapped and relocated
// before every host's main, and each lengthened every later symbol look-up,
// the GL driver's at the first show among them. The functions Utils and
// Unpack call are defined here under their own names (hidden, so only this
// library's calls bind to them), each forwarding to the loaded library.
#include <archive.h>
#include <archive_entry.h>

#include <glog/logging.h>

#include <type_traits>

#include "Loader/LateLibrary.h"
#include "Zip/Archive.h"

namespace {

// Return type, name, parameters, arguments.
// clang-format off
#define ARCHIVE_CALLS(X) \
    X(__LA_MODE_T, archive_entry_filetype, (struct archive_entry* e), (e)) \
    X(void, archive_entry_free, (struct archive_entry* e), (e)) \
    X(const char*, archive_entry_hardlink, (struct archive_entry* e), (e)) \
    X(const char*, archive_entry_hardlink_utf8, (struct archive_entry* e), (e)) \
    X(time_t, archive_entry_mtime, (struct archive_entry* e), (e)) \
    X(int, archive_entry_mtime_is_set, (struct archive_entry* e), (e)) \
    X(long, archive_entry_mtime_nsec, (struct archive_entry* e), (e)) \
    X(struct archive_entry*, archive_entry_new, (void), ()) \
    X(const char*, archive_entry_pathname, (struct archive_entry* e), (e)) \
    X(const char*, archive_entry_pathname_utf8, (struct archive_entry* e), (e)) \
    X(__LA_MODE_T, archive_entry_perm, (struct archive_entry* e), (e)) \
    X(void, archive_entry_set_filetype, (struct archive_entry* e, unsigned int type), (e, type)) \
    X(void, archive_entry_set_mtime, (struct archive_entry* e, time_t seconds, long nanos), (e, seconds, nanos)) \
    X(void, archive_entry_set_pathname_utf8, (struct archive_entry* e, const char* path), (e, path)) \
    X(void, archive_entry_set_perm, (struct archive_entry* e, __LA_MODE_T perm), (e, perm)) \
    X(void, archive_entry_set_size, (struct archive_entry* e, la_int64_t size), (e, size)) \
    X(la_int64_t, archive_entry_size, (struct archive_entry* e), (e)) \
    X(int, archive_entry_size_is_set, (struct archive_entry* e), (e)) \
    X(const char*, archive_entry_symlink, (struct archive_entry* e), (e)) \
    X(const char*, archive_entry_symlink_utf8, (struct archive_entry* e), (e)) \
    X(const char*, archive_error_string, (struct archive* a), (a)) \
    X(la_int64_t, archive_filter_bytes, (struct archive* a, int filter), (a, filter)) \
    X(int, archive_read_data_block, (struct archive* a, const void** buffer, size_t* size, la_int64_t* offset), (a, buffer, size, offset)) \
    X(int, archive_read_data_skip, (struct archive* a), (a)) \
    X(int, archive_read_free, (struct archive* a), (a)) \
    X(struct archive*, archive_read_new, (void), ()) \
    X(int, archive_read_next_header, (struct archive* a, struct archive_entry** entry), (a, entry)) \
    X(int, archive_read_open_filename, (struct archive* a, const char* name, size_t blockSize), (a, name, blockSize)) \
    X(int, archive_read_support_filter_all, (struct archive* a), (a)) \
    X(int, archive_read_support_format_7zip, (struct archive* a), (a)) \
    X(int, archive_read_support_format_zip, (struct archive* a), (a)) \
    X(int, archive_write_close, (struct archive* a), (a)) \
    X(la_ssize_t, archive_write_data, (struct archive* a, const void* data, size_t size), (a, data, size)) \
    X(int, archive_write_free, (struct archive* a), (a)) \
    X(int, archive_write_header, (struct archive* a, struct archive_entry* entry), (a, entry)) \
    X(struct archive*, archive_write_new, (void), ()) \
    X(int, archive_write_open_fd, (struct archive* a, int fd), (a, fd)) \
    X(int, archive_write_set_format_7zip, (struct archive* a), (a)) \
    X(int, archive_write_set_format_option, (struct archive* a, const char* module, const char* option, const char* value), (a, module, option, value))
// clang-format on

struct Api {
// The arguments are a type and a parameter list: parentheses would not compile.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define X(result, name, parameters, arguments) result(*name) parameters = nullptr;
    ARCHIVE_CALLS(X)
#undef X
};

struct Loaded {
    Api api;
    std::expected<void, QString> outcome;
};

const Loaded& Once()
{
    static const Loaded loaded = [] {
        Loaded made;
        // The soname the headers were built against: the ABI this code speaks.
        // clang-format off
        made.outcome = LateLibrary::Load("libarchive.so.13", "DOCK_LIBARCHIVE", {
#define X(result, name, parameters, arguments) {#name, made.api.name},
            ARCHIVE_CALLS(X)
#undef X
        });
        // clang-format on
        if (!made.outcome)
            LOG(ERROR) << "压缩库不可用 " << made.outcome.error().toStdString();
        return made;
    }();
    return loaded;
}

// What a call answers while the library is missing: its failure value. The
// packer and the unpacker ask ArchiveLibrary() first and never get here.
template <typename T>
T Failed()
{
    if constexpr (std::is_void_v<T>)
        return;
    else if constexpr (std::is_pointer_v<T>)
        return nullptr;
    else if constexpr (std::is_same_v<T, int>)
        return ARCHIVE_FATAL;
    else if constexpr (std::is_signed_v<T>)
        return T(-1);
    else
        return T{};
}

} // namespace

namespace Zip::Detail {

std::expected<void, QString> ArchiveLibrary()
{
    return Once().outcome;
}

} // namespace Zip::Detail

extern "C" {
#define X(result, name, parameters, arguments) \
    result name parameters                     \
    {                                          \
        const Loaded& loaded = Once();         \
        if (!loaded.outcome)                   \
            return Failed<result>();           \
        return loaded.api.name arguments;      \
    }
ARCHIVE_CALLS(X)
#undef X
}
