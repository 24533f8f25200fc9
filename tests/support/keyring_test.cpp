// The keyring against a real Secret Service (gnome-keyring on a private session bus).
#include "support/keyring.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "keyring_session.h"

namespace norvane::keyring {
namespace {

using Clock = std::chrono::steady_clock;
using KeyringTest = testing::KeyringSessionTest;

TEST_F(KeyringTest, KeepsOnePasswordPerDomainAndUser) {
  StartKeyring(true);
  EXPECT_EQ(Store("docs.example.com:8080", "anna", "s3cret \xE2\x82\xAC\xE2\x86\x92"),
            Answer::kDone);
  EXPECT_EQ(Store("docs.example.com:8080", "bob", "other"), Answer::kDone);
  EXPECT_EQ(Store("docs.example.com:8080", "anna", "changed \xE2\x86\x92"), Answer::kDone);

  const Lookup anna = Find("docs.example.com:8080", "anna");
  EXPECT_EQ(anna.answer, Answer::kDone);
  EXPECT_EQ(anna.password, "changed \xE2\x86\x92");
  EXPECT_EQ(Find("docs.example.com:8080", "bob").password, "other");
  const Lookup none = Find("elsewhere:8080", "anna");
  EXPECT_EQ(none.answer, Answer::kDone);
  EXPECT_EQ(none.password, std::nullopt);

  EXPECT_EQ(Remove("docs.example.com:8080", "anna"), Answer::kDone);
  EXPECT_EQ(Find("docs.example.com:8080", "anna").password, std::nullopt);
  EXPECT_EQ(Remove("docs.example.com:8080", "anna"), Answer::kDone);  // nothing left to remove
  EXPECT_FALSE(KnownAbsent());
}

TEST_F(KeyringTest, NoKeyringOnTheBusIsAbsentAtOnce) {
  StartKeyring(true);  // one that was there and has gone
  StopKeyring();
  const auto started = Clock::now();
  EXPECT_EQ(Find("docs.example.com", "anna").answer, Answer::kAbsent);
  EXPECT_TRUE(KnownAbsent());
  EXPECT_EQ(Store("docs.example.com", "anna", "pw"), Answer::kAbsent);
  EXPECT_LT(Clock::now() - started, kKeyringWait);
}

// A keyring whose login collection is locked asks for a password through a prompt that nobody
// can answer here: the call gives up after the bounded wait.
TEST_F(KeyringTest, LockedKeyringDoesNotHoldUpTheCaller) {
  StartKeyring(true);
  ASSERT_EQ(Store("docs.example.com", "anna", "pw"), Answer::kDone);
  StopKeyring();
  StartKeyring(false);
  const auto started = Clock::now();
  const Lookup found = Find("docs.example.com", "anna");
  const Answer stored = Store("docs.example.com", "anna", "new");
  EXPECT_LT(Clock::now() - started, 3 * kKeyringWait);
  EXPECT_NE(found.password, std::optional<std::string>("pw"));
  EXPECT_EQ(stored, Answer::kAbsent);
}

// A service that holds the keyring's name on the bus and never answers, as a keyring waiting on
// a prompt does: every call gives up after the bounded wait, and the next ones at once.
TEST_F(KeyringTest, SilentKeyringIsGivenUpAfterTheBoundedWait) {
  GError* error = nullptr;
  GDBusConnection* silent = g_dbus_connection_new_for_address_sync(
      std::getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(silent, nullptr) << error->message;
  // Every call that arrives is dropped unanswered.
  g_dbus_connection_add_filter(
      silent,
      [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
        if (incoming &&
            g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
          g_object_unref(message);
          return nullptr;
        }
        return message;
      },
      nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(
      silent, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  ASSERT_NE(owned, nullptr) << error->message;
  g_variant_unref(owned);

  const auto started = Clock::now();
  EXPECT_EQ(Find("docs.example.com", "anna").answer, Answer::kAbsent);
  EXPECT_LT(Clock::now() - started, 2 * kKeyringWait);
  EXPECT_TRUE(KnownAbsent());
  const auto again = Clock::now();
  EXPECT_EQ(Store("docs.example.com", "anna", "pw"), Answer::kAbsent);
  EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(100));

  g_dbus_connection_close_sync(silent, nullptr, nullptr);
  g_object_unref(silent);
}

}  // namespace
}  // namespace norvane::keyring
