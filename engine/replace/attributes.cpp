// Copying the extended attributes that belong to the user's file: the user namespace and
// the access ACL. The security and trusted namespaces (capabilities, labels, trusted data)
// only the administrator may set, so only a run as root keeps them too.
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "replace/attributes.h"

namespace {

bool copied_kind(std::string_view name) {
    static const bool administrator = ::geteuid() == 0;
    if (administrator && (name.starts_with("security.") || name.starts_with("trusted."))) return true;
    return name.starts_with("user.") || name == "system.posix_acl_access";
}

// The bytes of a list or a value, asked for until it stops growing between the calls.
template <typename Query>
bool fetch(std::vector<char>& bytes, Query query) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = query(nullptr, 0);
        if (size < 0) return false;
        bytes.resize(static_cast<size_t>(size));
        if (size == 0) return true;  // nothing to ask for a second time
        const ssize_t got = query(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

}  // namespace

bool copy_attributes(int from, int to) {
    std::vector<char> names;
    if (!fetch(names, [&](char* out, size_t size) { return ::flistxattr(from, out, size); }))
        return errno == ENOTSUP;  // a file system without attributes has none to keep
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (!copied_kind(name)) continue;
        if (!fetch(value, [&](char* out, size_t size) {
                return ::fgetxattr(from, name.c_str(), out, size);
            }))
            return false;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}
