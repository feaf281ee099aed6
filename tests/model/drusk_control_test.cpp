/*
 * Checks DruskControlModel against gmock fakes of its three stores. Operations that make one store
 * call are run from a table twice, once passing the store's value through unchanged and once
 * passing its error. Tests of their own pin down how a text is parsed or mapped before it is
 * written, with strict fakes and InSequence fixing every call and its order. Journaling fakes then
 * make each call of a combined operation fail in turn, showing that the operation stops at that
 * call and makes none after it.
 */
#include "internal/model/drusk_control.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using entity::Overlays;
using testing::InSequence;
using testing::NiceMock;
using testing::Return;
using testing::StrictMock;
using util::Error;

// Every store operation answers with a value or an Error, so one alias covers all of the fakes
// below.
template <typename T>
using Result = std::expected<T, Error>;

// Fake of the store whose Read, Write and Check operations take or hand out whole texts; which
// file each one reaches is left to the real store.
class MockDruskStorage : public model::DruskStorage {
 public:
  MOCK_METHOD(Result<std::string>, ReadBoardVersion, (), (override));
  MOCK_METHOD(Result<std::string>, ReadBootMessage, (), (override));
  MOCK_METHOD(Result<std::string>, ReadJumperStatus, (), (override));
  MOCK_METHOD(Result<std::string>, ReadMaximumFrequency, (), (override));
  MOCK_METHOD(Result<std::string>, ReadPinout, (), (override));
  MOCK_METHOD(Result<std::string>, ReadThrottlingProfile, (), (override));
  MOCK_METHOD(Result<void>, WriteBoardVersion, (const std::string&), (override));
  MOCK_METHOD(Result<void>, WriteBootMessage, (const std::string&), (override));
  MOCK_METHOD(Result<void>, WriteJumperStatus, (const std::string&), (override));
  MOCK_METHOD(Result<void>, WriteMaximumFrequency, (const std::string&), (override));
  MOCK_METHOD(Result<void>, WritePinout, (const std::string&), (override));
  MOCK_METHOD(Result<void>, WriteThrottlingProfile, (const std::string&), (override));
  MOCK_METHOD(Result<void>, CheckMaximumFrequency, (), (override));
  MOCK_METHOD(Result<void>, CheckPinout, (), (override));
  MOCK_METHOD(Result<void>, CheckThrottlingProfile, (), (override));
};

// Fake of the store that keeps the Overlays record, with the console and the kernel log level
// beside it.
class MockDruskEnvStorage : public model::DruskEnvStorage {
 public:
  MOCK_METHOD(Result<std::string>, GetConsole, (), (override));
  MOCK_METHOD(Result<std::uint8_t>, GetKernelLogLevel, (), (override));
  MOCK_METHOD(Result<Overlays>, GetOverlays, (), (override));
  MOCK_METHOD(Result<void>, SetConsole, (const std::string&), (override));
  MOCK_METHOD(Result<void>, SetKernelLogLevel, (std::uint8_t), (override));
  MOCK_METHOD(Result<void>, SetOverlays, (const Overlays&), (override));
  MOCK_METHOD(Result<void>, CheckOverlays, (const Overlays&), (override));
  MOCK_METHOD(Result<void>, CheckInterface, (const std::string&), (override));
};

// Fake of the store addressed by a number, such as a bus or a port, together with GetCustomPorts,
// which takes no number.
class MockDruskControlStorage : public model::DruskControlStorage {
 public:
  MOCK_METHOD(Result<std::string>, GetCustomPort, (std::int64_t), (override));
  MOCK_METHOD(Result<std::string>, GetCustomPorts, (), (override));
  MOCK_METHOD(Result<bool>, GetI2CFastMode, (std::int64_t), (override));
  MOCK_METHOD(Result<std::string>, GetPinout, (std::int64_t), (override));
  MOCK_METHOD(Result<void>, SetCustomPort, (std::int64_t, const std::string&), (override));
  MOCK_METHOD(Result<void>, SetI2CFastMode, (std::int64_t, bool), (override));
};

// The token that each of the three I2C slots of an Overlays record holds when that bus is in fast
// mode; an empty slot means it is not.
const std::string kI2C1 = "i2c1-fast-mode";
const std::string kI2C2 = "i2c2-fast-mode";
const std::string kI2C3 = "i2c3-fast-mode";

// The record that GetOverlays hands out in these tests.
Overlays ReadRecord() {
  // Only the first I2C slot is set, so a test that changes one field can build the record it
  // expects by copying this one and replacing that field.
  return {"1416GHz", "profile-ver2", {"uart3", "spi1"}, {kI2C1, "", ""}};
}

// The default text is the one that ForwardsToOneStoreOperation expects after "error: ".
std::unexpected<Error> Failure(const std::string& text = "store failed") {
  return util::Fail(text);
}

// Three strict fakes and the model over them: any call that a test did not expect fails it.
struct StrictStores {
  StrictMock<MockDruskControlStorage> control;
  StrictMock<MockDruskEnvStorage> env;
  StrictMock<MockDruskStorage> state;
  // Declared after the three fakes, so they are already constructed when the model is built over
  // them.
  model::DruskControlModel model = model::NewDruskControlModel(control, env, state);
};

// A result as text, so that rows of different result types fit one table.
template <typename T>
std::string Text(const Result<T>& result) {
  // Errors of every result type share one form, so a table row can compare errors without knowing
  // its type.
  if (!result) return "error: " + result.error().text;
  if constexpr (std::is_void_v<T>) {
    return "ok";
  } else if constexpr (std::is_same_v<T, bool>) {
    return *result ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    // std::to_string turns the byte into its number, as in "7", rather than into a character.
    return std::to_string(*result);
  } else {
    return *result;
  }
}

// An operation that calls one store operation: `expect` sets up that call, returning the
// store's value or, when `fail` is set, an error; `call` runs the model.
struct Forwarding {
  std::string name;
  std::function<void(StrictStores&, bool fail)> expect;
  std::function<std::string(model::DruskControlModel&)> call;
  std::string value;  // what the model returns when the store succeeds
};

template <typename T>
Result<T> Answer(bool fail, T value) {
  // A failing row hands back the shared Failure text in place of the value.
  if (fail) return Failure();
  return value;
}

Result<void> Done(bool fail) {
  if (fail) return Failure();
  return {};
}

const std::vector<Forwarding>& ForwardingOperations() {
  using M = model::DruskControlModel;
  // Built once and shared by every run of the table; each row holds only lambdas and texts, no
  // state.
  static const std::vector<Forwarding> rows = {
      {"GetBoardVersion",
       [](StrictStores& s, bool f) {
         // The trailing line break must come back unchanged, showing that the model does not trim
         // what it reads.
         EXPECT_CALL(s.state, ReadBoardVersion()).WillOnce(Return(Answer<std::string>(f, "v2\n")));
       },
       [](M& m) { return Text(m.GetBoardVersion()); }, "v2\n"},
      {"GetBootMessage",
       [](StrictStores& s, bool f) {
         EXPECT_CALL(s.state, ReadBootMessage()).WillOnce(Return(Answer<std::string>(f, "true")));
       },
       [](M& m) { return Text(m.GetBootMessage()); }, "true"},
      {"GetFreq",
       [](StrictStores& s, bool f) {
         EXPECT_CALL(s.state, ReadMaximumFrequency())
             .WillOnce(Return(Answer<std::string>(f, "1.200 GHz")));
       },
       [](M& m) { return Text(m.GetFreq()); }, "1.200 GHz"},
      {"GetPinout",
       [](StrictStores& s, bool f) {
         EXPECT_CALL(s.state, ReadPinout()).WillOnce(Return(Answer<std::string>(f, "02")));
       },
       [](M& m) { return Text(m.GetPinout()); }, "02"},
      {"GetThrottlingProfile",
       [](StrictStores& s, bool f) {
         EXPECT_CALL(s.state, ReadThrottlingProfile())
             .WillOnce(Return(Answer<std::string>(f, "profile-ver1")));
       },
       [](M& m) { return Text(m.GetThrottlingProfile()); }, "profile-ver1"},
      {"SetBoardVersion",
       [](StrictStores& s, bool f) {
         // The trailing blank reaches the store as given; the model does not trim what it writes
         // either.
         EXPECT_CALL(s.state, WriteBoardVersion("v3 ")).WillOnce(Return(Done(f)));
       },
       [](M& m) { return Text(m.SetBoardVersion("v3 ")); }, "ok"},
      {"SetBootMessage",
       [](StrictStores& s, bool f) {
         EXPECT_CALL(s.state, WriteBootMessage("false")).WillOnce(Return(Done(f)));
       },
       [](M& m) { return Text(m.SetBootMessage("false")); }, "ok"},
      {"GetConsole",
       [](StrictStores& s, bool f) {
         EXPECT_CALL(s.env, GetConsole()).WillOnce(Return(Answer<std::string>(f, "ttyS0")));
       },
       [](M& m) { return Text(m.GetConsole()); }, "ttyS0"},
      {"SetConsole",
       [](StrictStores& s, bool f) {
         // A semicolon in the console text is passed through untouched.
         EXPECT_CALL(s.env, SetConsole("a;b")).WillOnce(Return(Done(f)));
       },
       [](M& m) { return Text(m.SetConsole("a;b")); }, "ok"},
      {"GetKernelLogLevel",
       [](StrictStores& s, bool f) {
         EXPECT_CALL(s.env, GetKernelLogLevel()).WillOnce(Return(Answer<std::uint8_t>(f, 7)));
       },
       [](M& m) { return Text(m.GetKernelLogLevel()); }, "7"},
      {"SetKernelLogLevel",
       [](StrictStores& s, bool f) {
         // 255, the largest value a byte holds, must reach the store unchanged.
         EXPECT_CALL(s.env, SetKernelLogLevel(255)).WillOnce(Return(Done(f)));
       },
       [](M& m) { return Text(m.SetKernelLogLevel(255)); }, "ok"},
      {"GetCustomPort",
       [](StrictStores& s, bool f) {
         // A negative port number is passed on as it is, with no range check in the model.
         EXPECT_CALL(s.control, GetCustomPort(-4))
             .WillOnce(Return(Answer<std::string>(f, "uart3")));
       },
       [](M& m) { return Text(m.GetCustomPort(-4)); }, "uart3"},
      {"GetI2CFastMode",
       [](StrictStores& s, bool f) {
         // Answered by a call rather than a copy: g++ 12 wrongly warns on copying a failed
         // expected<bool>.
         EXPECT_CALL(s.control, GetI2CFastMode(0)).WillOnce([f] { return Answer<bool>(f, true); });
       },
       [](M& m) { return Text(m.GetI2CFastMode(0)); }, "true"},
      {"SetJumper(true)",
       [](StrictStores& s, bool f) {
         // The flag becomes the one-byte text "1" for true and "0" for false.
         EXPECT_CALL(s.state, WriteJumperStatus("1")).WillOnce(Return(Done(f)));
       },
       [](M& m) { return Text(m.SetJumper(true)); }, "ok"},
      {"SetJumper(false)",
       [](StrictStores& s, bool f) {
         EXPECT_CALL(s.state, WriteJumperStatus("0")).WillOnce(Return(Done(f)));
       },
       [](M& m) { return Text(m.SetJumper(false)); }, "ok"},
  };
  return rows;
}

TEST(DruskControlModel, ForwardsToOneStoreOperation) {
  for (const Forwarding& row : ForwardingOperations()) {
    // A fresh StrictStores for every run, so no expectation from one run can be met or left unmet
    // in another.
    for (const bool fail : {false, true}) {
      StrictStores stores;
      row.expect(stores, fail);
      // With fail set, the model must hand on the store's error text; otherwise it must return the
      // store's value.
      EXPECT_EQ(row.call(stores.model), fail ? "error: store failed" : row.value) << row.name;
    }
  }
}

TEST(DruskControlModel, GetJumperIsTrueOnlyForTheSingleByteOne) {
  // Only the one-byte text "1" counts as true; a trailing line break, blanks, a second digit, an
  // embedded NUL byte or an empty text all read as false.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1", true},   {"1\n", false},  {"1 ", false},
      {" 1", false}, {"11", false},   {"0", false},
      {"", false},   {"true", false}, {std::string("1\0", 2), false}};
  for (const auto& [content, expected] : cases) {
    StrictStores stores;
    EXPECT_CALL(stores.state, ReadJumperStatus()).WillOnce(Return(content));
    EXPECT_EQ(Text(stores.model.GetJumper()), expected ? "true" : "false") << content;
  }
  StrictStores stores;
  // A failed read is not turned into false: its error text comes back unchanged.
  EXPECT_CALL(stores.state, ReadJumperStatus()).WillOnce(Return(Failure("open x: missing")));
  EXPECT_EQ(Text(stores.model.GetJumper()), "error: open x: missing");
}

TEST(DruskControlModel, SetFreqMapsTheFourKnownTextsToTokens) {
  // Four exact texts map to their tokens; any other text, even one differing only in case, blanks,
  // a line break or format, gets "1416GHz". For example "1200GHz" and the empty text both become
  // "1416GHz".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1.008 GHz", "1008GHz"},   {"1.200 GHz", "1200GHz"}, {"1.368 GHz", "1368GHz"},
      {"1.416 GHz", "1416GHz"},   {"1.200 ghz", "1416GHz"}, {" 1.200 GHz", "1416GHz"},
      {"1.200 GHz\n", "1416GHz"}, {"1200GHz", "1416GHz"},   {"", "1416GHz"}};
  for (const auto& [freq, token] : cases) {
    StrictStores stores;
    // The record the model is expected to write: the one it read, with only the frequency token
    // replaced.
    Overlays written = ReadRecord();
    written.MaximumFrequency = token;
    // Reads and checks come first, then the record, then the frequency text itself, still
    // unmapped, as written to the state store.
    InSequence order;
    EXPECT_CALL(stores.env, GetOverlays()).WillOnce(Return(ReadRecord()));
    EXPECT_CALL(stores.state, CheckMaximumFrequency()).WillOnce(Return(Result<void>{}));
    EXPECT_CALL(stores.env, SetOverlays(written)).WillOnce(Return(Result<void>{}));
    EXPECT_CALL(stores.state, WriteMaximumFrequency(freq)).WillOnce(Return(Result<void>{}));
    EXPECT_EQ(Text(stores.model.SetFreq(freq)), "ok") << freq;
  }
}

TEST(DruskControlModel, SetThrottlingProfileStoresTheTextUnchanged) {
  // No mapping here: even an empty text or one ending in a line break is stored in both places as
  // given.
  for (const std::string profile : {"profile-ver3", "", "anything at all\n"}) {
    StrictStores stores;
    Overlays written = ReadRecord();
    written.ThrottlingProfile = profile;
    InSequence order;
    EXPECT_CALL(stores.env, GetOverlays()).WillOnce(Return(ReadRecord()));
    EXPECT_CALL(stores.state, CheckThrottlingProfile()).WillOnce(Return(Result<void>{}));
    EXPECT_CALL(stores.env, SetOverlays(written)).WillOnce(Return(Result<void>{}));
    EXPECT_CALL(stores.state, WriteThrottlingProfile(profile)).WillOnce(Return(Result<void>{}));
    EXPECT_EQ(Text(stores.model.SetThrottlingProfile(profile)), "ok") << profile;
  }
}

TEST(DruskControlModel, SetPinoutCustomTakesTheCustomPorts) {
  StrictStores stores;
  Overlays written = ReadRecord();
  // The whole custom port text becomes a single Interfaces entry; it is not split at its blank.
  written.Interfaces = {"uart3 spi2"};
  InSequence order;
  EXPECT_CALL(stores.env, GetOverlays()).WillOnce(Return(ReadRecord()));
  EXPECT_CALL(stores.control, GetCustomPorts()).WillOnce(Return("uart3 spi2"));
  EXPECT_CALL(stores.state, CheckPinout()).WillOnce(Return(Result<void>{}));
  EXPECT_CALL(stores.env, SetOverlays(written)).WillOnce(Return(Result<void>{}));
  EXPECT_CALL(stores.state, WritePinout("custom")).WillOnce(Return(Result<void>{}));
  EXPECT_EQ(Text(stores.model.SetPinout("custom")), "ok");
}

TEST(DruskControlModel, SetPinoutNumberSelectsThatPinoutAndStoresTheTextAsGiven) {
  // A leading plus and leading zeros are accepted, as are negative numbers and the largest int64
  // value; the state store still gets the text as given, so "02" is written as "02", not "2".
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"2", 2}, {"+2", 2}, {"02", 2}, {"-1", -1}, {"0", 0}, {"9223372036854775807", INT64_MAX}};
  for (const auto& [pinout, number] : cases) {
    StrictStores stores;
    Overlays written = ReadRecord();
    written.Interfaces = {""};  // an empty pin-out text is kept as one empty entry
    InSequence order;
    EXPECT_CALL(stores.env, GetOverlays()).WillOnce(Return(ReadRecord()));
    EXPECT_CALL(stores.control, GetPinout(number)).WillOnce(Return(""));
    EXPECT_CALL(stores.state, CheckPinout()).WillOnce(Return(Result<void>{}));
    EXPECT_CALL(stores.env, SetOverlays(written)).WillOnce(Return(Result<void>{}));
    EXPECT_CALL(stores.state, WritePinout(pinout)).WillOnce(Return(Result<void>{}));
    EXPECT_EQ(Text(stores.model.SetPinout(pinout)), "ok") << pinout;
  }
}

TEST(DruskControlModel, SetPinoutRejectsOtherTextsBeforeAnyWrite) {
  // Each text is rejected by the integer parse, and its error message is passed on as it stands.
  const std::string kSyntax = "invalid syntax";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Custom", kSyntax}, {" custom", kSyntax}, {"custom ", kSyntax},
      {"", kSyntax},       {"2.0", kSyntax},     {"two", kSyntax},
      {"0x2", kSyntax},    {" 2", kSyntax},      {"9223372036854775808", "value out of range"}};
  for (const auto& [pinout, reason] : cases) {
    StrictStores stores;  // strict: a store call after GetOverlays fails the test
    // Only the read of the record is expected, so any later store call, a write included, fails
    // the test.
    EXPECT_CALL(stores.env, GetOverlays()).WillOnce(Return(ReadRecord()));
    EXPECT_EQ(Text(stores.model.SetPinout(pinout)),
              "error: ParseInt: parsing \"" + pinout + "\": " + reason);
  }
}

struct I2CCase {
  // The bus number to change, counted from 1.
  std::int64_t order;
  bool fastMode;
  std::array<std::string, 3> read;  // the I2C entries of the line that was read
  std::array<bool, 3> flags;        // the control file's flags before the change
  std::array<std::string, 3> written;
};

// The line's tokens follow the control file as the set leaves it: the other buses are read before
// anything is written, and the line that will be written is the one checked.
TEST(DruskControlModel, SetI2CFastModeRebuildsAllThreeTokensFromTheControlFile) {
  // The second row traces as: bus 1 has its flag false, so slot 1 is empty; bus 2 is the one being
  // set and gets its token; bus 3 has its flag true and keeps kI2C3. In the fourth row the kI2C2
  // read from the record is dropped because bus 2's flag is false. Bus 7 lies outside 1 to 3, so
  // all three flags are read and no slot follows the new value.
  const std::vector<I2CCase> cases = {
      {2, true, {"", "", kI2C3}, {false, false, true}, {"", kI2C2, kI2C3}},
      {1, false, {kI2C1, "", ""}, {true, false, false}, {"", "", ""}},
      {1, false, {"", "", ""}, {false, false, false}, {"", "", ""}},
      {3, true, {"", kI2C2, ""}, {true, false, false}, {kI2C1, "", kI2C3}},
      {7, true, {"", "", ""}, {true, true, true}, {kI2C1, kI2C2, kI2C3}},
  };
  for (const auto& [order, fastMode, read, flags, written] : cases) {
    StrictStores stores;
    Overlays before = ReadRecord();
    before.I2CFastMode = read;
    Overlays after = before;
    after.I2CFastMode = written;
    InSequence sequence;
    EXPECT_CALL(stores.env, GetOverlays()).WillOnce(Return(before));
    // Every bus but the one being changed is read from the control store, in order from 1 to 3.
    for (std::int64_t bus = 1; bus <= 3; ++bus) {
      if (bus == order) continue;
      EXPECT_CALL(stores.control, GetI2CFastMode(bus)).WillOnce(Return(flags[bus - 1]));
    }
    // The rebuilt record is checked before anything is written; after that the control store is
    // written first and the record last.
    EXPECT_CALL(stores.env, CheckOverlays(after)).WillOnce(Return(Result<void>{}));
    EXPECT_CALL(stores.control, SetI2CFastMode(order, fastMode)).WillOnce(Return(Result<void>{}));
    EXPECT_CALL(stores.env, SetOverlays(after)).WillOnce(Return(Result<void>{}));
    EXPECT_EQ(Text(stores.model.SetI2CFastMode(order, fastMode)), "ok") << order;
  }
}

// Fakes that write every call into a journal and fail at one chosen call, so that a table can
// show which calls a combined operation makes, in which order, and where it stops.
class Journal {
 public:
  // `failAt` names the one call that fails. When no call should fail, a name that matches none of
  // the journal's call names is passed.
  explicit Journal(std::string failAt) : failAt_(std::move(failAt)) {}

  template <typename T>
  Result<T> Step(const std::string& call, T value) {
    calls_.push_back(call);
    if (call == failAt_) return Failure("failed at " + call);
    return value;
  }
  Result<void> Step(const std::string& call) {
    calls_.push_back(call);
    if (call == failAt_) return Failure("failed at " + call);
    return {};
  }
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  std::string failAt_;
  std::vector<std::string> calls_;
};

struct JournaledStores {
  // NiceMock fakes with defaults that log every call made by the operations below. A call with no
  // default still returns gmock's default value, and it is left out of the journal.
  explicit JournaledStores(const std::string& failAt) : journal(failAt) {
    using testing::_;
    ON_CALL(env, GetOverlays()).WillByDefault([this] {
      return journal.Step("GetOverlays", ReadRecord());
    });
    ON_CALL(env, SetOverlays(_)).WillByDefault([this](const Overlays&) {
      return journal.Step("SetOverlays");
    });
    ON_CALL(env, CheckOverlays(_)).WillByDefault([this](const Overlays&) {
      return journal.Step("CheckOverlays");
    });
    ON_CALL(env, CheckInterface(_)).WillByDefault([this](const std::string& text) {
      return journal.Step("CheckInterface " + text);
    });
    ON_CALL(control, SetCustomPort(_, _))
        .WillByDefault([this](std::int64_t n, const std::string& text) {
          return journal.Step("SetCustomPort " + std::to_string(n) + " " + text);
        });
    ON_CALL(control, GetCustomPorts()).WillByDefault([this] {
      // Fixed answers: "uart3" for the custom ports and "spi1" for every numbered pin-out.
      return journal.Step<std::string>("GetCustomPorts", "uart3");
    });
    ON_CALL(control, GetPinout(_)).WillByDefault([this](std::int64_t n) {
      return journal.Step<std::string>("GetPinout " + std::to_string(n), "spi1");
    });
    ON_CALL(control, SetI2CFastMode(_, _)).WillByDefault([this](std::int64_t n, bool on) {
      return journal.Step("SetI2CFastMode " + std::to_string(n) + (on ? " true" : " false"));
    });
    ON_CALL(control, GetI2CFastMode(_)).WillByDefault([this](std::int64_t n) {
      // Every flag read answers true, so the I2C operation always gets the same input.
      return journal.Step("GetI2CFastMode " + std::to_string(n), true);
    });
    ON_CALL(state, CheckPinout()).WillByDefault([this] { return journal.Step("CheckPinout"); });
    ON_CALL(state, CheckMaximumFrequency()).WillByDefault([this] {
      return journal.Step("CheckMaximumFrequency");
    });
    ON_CALL(state, CheckThrottlingProfile()).WillByDefault([this] {
      return journal.Step("CheckThrottlingProfile");
    });
    ON_CALL(state, WritePinout(_)).WillByDefault([this](const std::string& data) {
      return journal.Step("WritePinout " + data);
    });
    ON_CALL(state, WriteMaximumFrequency(_)).WillByDefault([this](const std::string& data) {
      return journal.Step("WriteMaximumFrequency " + data);
    });
    ON_CALL(state, WriteThrottlingProfile(_)).WillByDefault([this](const std::string& data) {
      return journal.Step("WriteThrottlingProfile " + data);
    });
  }

  // Declared before the fakes, whose default actions reach it through `this`; the model comes
  // last, after everything it uses.
  Journal journal;
  NiceMock<MockDruskControlStorage> control;
  NiceMock<MockDruskEnvStorage> env;
  NiceMock<MockDruskStorage> state;
  model::DruskControlModel model = model::NewDruskControlModel(control, env, state);
};

// A combined operation and every store call it makes when nothing fails, in order.
struct Combined {
  std::string name;
  // Typed as a generic lambda taking the model, so one table can hold operations whose arguments
  // differ.
  std::function<Result<void>(model::DruskControlModel&)> call;
  std::vector<std::string> calls;
};

TEST(DruskControlModel, CombinedOperationStopsAtTheFirstFailureAndUndoesNothing) {
  const std::vector<Combined> operations = {
      {"SetPinout number",
       [](auto& m) { return m.SetPinout("02"); },
       {"GetOverlays", "GetPinout 2", "CheckPinout", "SetOverlays", "WritePinout 02"}},
      {"SetPinout custom",
       [](auto& m) { return m.SetPinout("custom"); },
       {"GetOverlays", "GetCustomPorts", "CheckPinout", "SetOverlays", "WritePinout custom"}},
      {"SetFreq",
       [](auto& m) { return m.SetFreq("1.200 GHz"); },
       {"GetOverlays", "CheckMaximumFrequency", "SetOverlays", "WriteMaximumFrequency 1.200 GHz"}},
      {"SetThrottlingProfile",
       [](auto& m) { return m.SetThrottlingProfile("profile-ver1"); },
       {"GetOverlays", "CheckThrottlingProfile", "SetOverlays",
        "WriteThrottlingProfile profile-ver1"}},
      {"SetI2CFastMode",
       [](auto& m) { return m.SetI2CFastMode(2, true); },
       {"GetOverlays", "GetI2CFastMode 1", "GetI2CFastMode 3", "CheckOverlays",
        "SetI2CFastMode 2 true", "SetOverlays"}},
      {"SetCustomPort",
       [](auto& m) { return m.SetCustomPort(9, "spi1"); },
       {"CheckInterface spi1", "SetCustomPort 9 spi1"}},
  };
  for (const Combined& operation : operations) {
    // Everything that can be known is read or checked before the first write, so that whatever
    // fails before the last write leaves at most one file changed: the one written first.
    const auto firstWrite =
        std::find_if(operation.calls.begin(), operation.calls.end(), [](const std::string& call) {
          return call.starts_with("Set") || call.starts_with("Write");
        });
    EXPECT_TRUE(std::none_of(firstWrite, operation.calls.end(), [](const std::string& call) {
      return call.starts_with("Get") || call.starts_with("Check");
    })) << operation.name;
    // Failing at step i leaves exactly the calls before it made (and their writes standing).
    for (std::size_t failing = 0; failing <= operation.calls.size(); ++failing) {
      const bool fails = failing < operation.calls.size();
      JournaledStores stores(fails ? operation.calls[failing] : "");
      const auto result = operation.call(stores.model);
      // The calls up to and including the failing one. For SetFreq failing at index 1, the journal
      // must hold GetOverlays and CheckMaximumFrequency and nothing more, and the result must read
      // "error: failed at CheckMaximumFrequency".
      const std::vector<std::string> expected(
          operation.calls.begin(),
          operation.calls.begin() + std::min(failing + 1, operation.calls.size()));
      EXPECT_EQ(stores.journal.Calls(), expected) << operation.name << " failing at " << failing;
      EXPECT_EQ(Text(result), fails ? "error: failed at " + operation.calls[failing] : "ok")
          << operation.name;
    }
  }
}

}  // namespace
