// A set replaces a file with one that carries the old file's owner, mode, extended attributes and
// ACLs, and nothing that the old file did not have; where it cannot, the set fails and the old
// file stays.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/board_test.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::RunTool;

// One entry of a POSIX ACL as the kernel stores it in system.posix_acl_access and
// system.posix_acl_default (linux/posix_acl_xattr.h).
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};
constexpr std::uint16_t kUserObject = 0x01, kUser = 0x02, kGroupObject = 0x04, kMask = 0x10,
                        kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
using testing_support::kNobody;

// The attribute's value: version 2, then each entry, all little-endian, entries sorted by tag.
std::string aclValue(const std::vector<AclEntry>& entries) {
  std::string value;
  const auto put = [&value](std::uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value += static_cast<char>(number >> (8 * i) & 0xFF);
  };
  put(2, 4);
  for (const AclEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return value;
}

// An ACL that also gives user nobody the rights in `permissions`.
std::string aclWithNobody(std::uint16_t permissions) {
  return aclValue({{kUserObject, 7, kNoId},
                   {kUser, permissions, kNobody},
                   {kGroupObject, 5, kNoId},
                   {kMask, 7, kNoId},
                   {kOther, 5, kNoId}});
}

std::optional<std::string> attribute(const std::string& path, const std::string& name) {
  char value[4096];
  const ssize_t size = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

class MetadataTest : public testing_support::BoardTest {
 protected:
  std::string bootMessage() const { return path("etc/drusk-control/drusk-boot-message"); }
};

TEST_F(MetadataTest, ExtendedAttributesAndAnAccessAclAreKept) {
  const std::vector<std::pair<std::string, std::string>> attributes = {
      {"user.drusk", "kept"},
      {"security.drusk", "label"},
      {"system.posix_acl_access", aclWithNobody(6)},
  };
  for (const auto& [name, value] : attributes) {
    if (lsetxattr(bootMessage().c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
      GTEST_SKIP() << "cannot set " << name << " here (errno " << errno << ")";
    }
  }
  std::vector<std::string> before;
  for (const auto& [name, value] : attributes) before.push_back(*attribute(bootMessage(), name));
  const mode_t mode = testing_support::StatusOf(bootMessage()).st_mode;

  const auto outcome = RunTool(root_.Path(), {"set-boot-message", "true"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadFile(bootMessage()), "true");
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    EXPECT_EQ(attribute(bootMessage(), attributes[i].first), before[i]) << attributes[i].first;
  }
  EXPECT_EQ(testing_support::StatusOf(bootMessage()).st_mode, mode);
}

TEST_F(MetadataTest, ADirectorysDefaultAclIsNotGivenToAFileThatHadNone) {
  const std::string directory = path("etc/drusk-control");
  const std::string acl = aclWithNobody(7);
  if (setxattr(directory.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "cannot set a default ACL here (errno " << errno << ")";
  }
  const mode_t mode = testing_support::StatusOf(bootMessage()).st_mode;
  const auto outcome = RunTool(root_.Path(), {"set-boot-message", "true"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadFile(bootMessage()), "true");
  EXPECT_EQ(attribute(bootMessage(), "system.posix_acl_access"), std::nullopt);
  EXPECT_EQ(testing_support::StatusOf(bootMessage()).st_mode, mode);
}

// Without CAP_CHOWN root cannot give the new file another user's ownership: the set fails and the
// user's file is left as it was, instead of passing to root.
TEST_F(MetadataTest, AFileThatCannotKeepItsOwnerIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ASSERT_EQ(chown(bootMessage().c_str(), 1234, 1234), 0);
  const std::string listing = ListDirectory(path("etc/drusk-control"));
  const auto outcome = testing_support::RunToolThrough(
      {"/usr/bin/setpriv", "--inh-caps=-chown", "--bounding-set=-chown"}, root_.Path(),
      {"set-boot-message", "true"});
  EXPECT_EQ(FatalMessage(outcome.err),
            "При выполнении команды set-boot-message произошла ошибка: chown " + bootMessage() +
                ": operation not permitted");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(ReadFile(bootMessage()), "false");
  EXPECT_EQ(testing_support::StatusOf(bootMessage()).st_uid, 1234u);
  EXPECT_EQ(testing_support::StatusOf(bootMessage()).st_gid, 1234u);
  EXPECT_EQ(ListDirectory(path("etc/drusk-control")), listing);
}

}  // namespace
