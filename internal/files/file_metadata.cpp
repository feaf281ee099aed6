#include "internal/files/file_metadata.hpp"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "internal/util/system_error.hpp"

namespace files {

namespace {

// The access ACL, kept by the kernel as an extended attribute.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// What `call(buffer, size)` fills in, for the xattr calls that fail with ERANGE when the buffer
// is too small and tell the size needed when given none. Most files have no attributes at all,
// which the first call on a small buffer shows.
template <typename Call>
std::expected<std::string, int> readSized(Call call) {
  char small[256];
  ssize_t size = call(small, sizeof small);
  if (size >= 0) return std::string(small, static_cast<std::size_t>(size));
  while (errno == ERANGE) {
    size = call(nullptr, 0);
    if (size < 0) break;
    std::string text(static_cast<std::size_t>(size), '\0');
    size = call(text.data(), text.size());
    if (size >= 0) {
      text.resize(static_cast<std::size_t>(size));
      return text;
    }
  }
  return std::unexpected(errno);
}

std::expected<std::string, int> valueOf(int fd, const char* name) {
  return readSized(
      [&](char* buffer, std::size_t size) { return fgetxattr(fd, name, buffer, size); });
}

// Sets one attribute unless `to` already has that value (as a security label given at creation
// usually is), so that no permission beyond the plain write's is needed for it.
int copyAttribute(int from, int to, const char* name) {
  const auto value = valueOf(from, name);
  if (!value) return value.error() == ENODATA ? 0 : value.error();  // removed meanwhile
  if (valueOf(to, name) == value) return 0;
  return fsetxattr(to, name, value->data(), value->size(), 0) == 0 ? 0 : errno;
}

}  // namespace

std::expected<void, util::Error> SetOwner(int fd, uid_t uid, gid_t gid, const std::string& path,
                                          int refusal) {
  const int error = refusal != 0 ? refusal : fchown(fd, uid, gid) == 0 ? 0 : errno;
  struct stat now {};
  if (error == 0 || (fstat(fd, &now) == 0 && now.st_uid == uid && now.st_gid == gid)) return {};
  return std::unexpected(util::SystemError("chown", path, error));
}

std::expected<void, util::Error> SetMode(int fd, mode_t mode, const std::string& path) {
  const int error = fchmod(fd, mode) == 0 ? 0 : errno;
  struct stat now {};
  if (error == 0 || (fstat(fd, &now) == 0 && (now.st_mode & 07777) == mode)) return {};
  return std::unexpected(util::SystemError("chmod", path, error));
}

std::expected<void, util::Error> CopyExtendedAttributes(int from, int to, const std::string& path) {
  const auto names =
      readSized([&](char* buffer, std::size_t size) { return flistxattr(from, buffer, size); });
  if (!names && names.error() != ENOTSUP) {
    return std::unexpected(util::SystemError("listxattr", path, names.error()));
  }
  const std::string listed = names.value_or("");
  bool hasAccessAcl = false;
  for (std::string_view list = listed; !list.empty();) {
    const std::string name(list.substr(0, list.find('\0')));
    list.remove_prefix(std::min(list.size(), name.size() + 1));
    hasAccessAcl = hasAccessAcl || name == kAccessAcl;
    if (const int error = copyAttribute(from, to, name.c_str()); error != 0) {
      return std::unexpected(util::SystemError("setxattr", path, error));
    }
  }
  // Most new files have none: looking first keeps that case free of changes.
  if (!hasAccessAcl && fgetxattr(to, kAccessAcl, nullptr, 0) >= 0 &&
      fremovexattr(to, kAccessAcl) != 0) {
    return std::unexpected(util::SystemError("removexattr", path, errno));
  }
  return {};
}

}  // namespace files
