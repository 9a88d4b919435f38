/*
 * Checks how the registration helpers turn a router's open reply into what the user sees and what
 * is kept. The refusal reason becomes a message number and text, a large accepted reply raises the
 * busy notice, a password request starts the prompt, and an accepted reply is copied into the
 * router settings. Each test starts from a zeroed OpenReply made by reply_of and sets only the
 * fields it exercises. Tests that switch to German call messages_choose_language(nullptr) before
 * they end, so later tests get the default texts.
 */
#include "registration.h"

#include <gtest/gtest.h>

#include <cstring>

#include "message_tables.h"
#include "myutil.h"
#include "password_buffer.h"

namespace {

// Zeroes the whole reply, text arrays included, so every field a test does not set reads 0 or an
// empty string; only kind is filled in.
OpenReply reply_of(int kind)
{
    OpenReply r;
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    return r;
}

TEST(RegistrationTest, RefusalMessages)
{
    // Reasons 3, 4 and 6 each have a message of their own (9, 11 and 10); reason 5, 0, 1, 7, 14
    // and the out-of-range 9999 all fall back to message 7.
    const struct {
        int reason;
        int message;
    } cases[] = {{3, 9}, {4, 11}, {6, 10}, {5, 7}, {0, 7}, {1, 7}, {7, 7}, {14, 7}, {9999, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(registration_refusal_message(c.reason), c.message) << c.reason;

    OpenReply refused = reply_of(OPEN_REFUSED);
    refused.reason = 4;
    // With reason 4 the reply's text names the station that holds the router, appended after "To".
    myutil_copy_text(refused.text, "station7");
    EXPECT_EQ(registration_refusal_text(refused), "Router Is Already Connected\nTo station7");
    refused.reason = 5;
    // The fallback message ignores the reply's text, though "station7" is still in it.
    EXPECT_EQ(registration_refusal_text(refused), "Get CloseReply - Cannot Register");
}

// A router chosen from the list that another unit, or none, answers for at
// its address: both hardware addresses are named, in both languages.
TEST(RegistrationTest, RefusalOfAnotherUnitNamesBothHardwareAddresses)
{
    OpenReply refused = reply_of(OPEN_REFUSED);
    refused.reason = HIGHSTATE_OTHER_UNIT;
    myutil_copy_text(refused.text, "00-a0-f9-00-00-99");
    // The same refusal with an empty text: no unit answers now, so the sentence naming the
    // answering router is dropped and " - Not Registered" follows the address directly.
    OpenReply none = refused;
    none.text[0] = '\0';
    // This three-argument form takes the address and hardware text of the router chosen from the
    // list; the reply's text supplies the hardware address of the unit that answered instead.
    EXPECT_EQ(registration_refusal_text(refused, "10.77.0.2", "00-a0-f9-00-00-01"),
              "The Router Chosen (00-a0-f9-00-00-01) No Longer Answers At 10.77.0.2:\n"
              "Router 00-a0-f9-00-00-99 Answers There Now - Not Registered");
    EXPECT_EQ(registration_refusal_text(none, "10.77.0.2", "00-a0-f9-00-00-01"),
              "The Router Chosen (00-a0-f9-00-00-01) No Longer Answers At 10.77.0.2 - Not "
              "Registered");
    // Choosing the German label switches the message tables; the expected texts hold a single-byte
    // escape, so they are compared byte for byte.
    messages_choose_language("Anmelden");
    EXPECT_EQ(registration_refusal_text(refused, "10.77.0.2", "00-a0-f9-00-00-01"),
              "Der gew\xE4hlte Router (00-a0-f9-00-00-01) antwortet nicht mehr unter 10.77.0.2:\n"
              "dort antwortet jetzt Router 00-a0-f9-00-00-99 - nicht angemeldet");
    EXPECT_EQ(registration_refusal_text(none, "10.77.0.2", "00-a0-f9-00-00-01"),
              "Der gew\xE4hlte Router (00-a0-f9-00-00-01) antwortet nicht mehr unter 10.77.0.2 - "
              "nicht angemeldet");
    // Restores the default language so the tests that follow are not given German texts.
    messages_choose_language(nullptr);
}

TEST(RegistrationTest, BusyNoticeAboveThirtyEntries)
{
    OpenReply accepted = reply_of(OPEN_ACCEPTED);
    // 10 + 15 + 6 = 31 entries, above thirty, so the notice shows; with 5 filters the sum is
    // exactly 30 and it does not.
    accepted.n_lines = 10;
    accepted.n_routes = 15;
    accepted.n_filters = 6;
    EXPECT_TRUE(registration_shows_busy_notice(accepted));
    accepted.n_filters = 5;
    EXPECT_FALSE(registration_shows_busy_notice(accepted));
    // Sizes near the top of their range do not wrap.
    accepted.n_lines = accepted.n_routes = accepted.n_filters = 0xFFFF;
    EXPECT_TRUE(registration_shows_busy_notice(accepted));
}

TEST(RegistrationTest, PromptKeepsRequestApartFromTypedText)
{
    PasswordPrompt prompt;
    // Fills the prompt with 0x33 bytes so the test shows that registration_prompt_start empties
    // typed itself rather than relying on a zeroed struct.
    std::memset(&prompt, 0x33, sizeof prompt);
    OpenReply request = reply_of(OPEN_PASSWORD);
    request.seed = 0xBEEF;
    request.seq = 0x1234;
    registration_prompt_start(&prompt, request);
    EXPECT_STREQ(prompt.typed, "");
    // The typed buffer takes ten characters; an eleventh inserted at position 10 is refused and
    // the text stays as it was.
    ASSERT_TRUE(
        password_buffer_edit(prompt.typed, sizeof prompt.typed, 0, 0, "0123456789", 10).allowed);
    EXPECT_FALSE(password_buffer_edit(prompt.typed, sizeof prompt.typed, 10, 10, "x", 1).allowed);
    EXPECT_STREQ(prompt.typed, "0123456789");
    // The challenge comes from the request's seed and seq from its seq, and neither was
    // overwritten by editing typed.
    EXPECT_EQ(prompt.challenge, 0xBEEF);
    EXPECT_EQ(prompt.seq, 0x1234);
}

TEST(RegistrationTest, AcceptedSettingsKeepPasswordAndLineType)
{
    RouterSettings s;
    std::memset(&s, 0, sizeof s);
    // The password and exclusive flag are set beforehand to show that accepting a reply keeps
    // them.
    myutil_copy_text(s.password, "typed");
    s.exclusive = 1;
    OpenReply accepted = reply_of(OPEN_ACCEPTED);
    // The accepted reply's text field carries the netmask that ends up in the settings.
    myutil_copy_text(accepted.text, "255.255.0.0");
    myutil_copy_text(accepted.phone, "0721");
    accepted.isdn_mode = 0;
    accepted.line_type = 2;
    myutil_copy_text(accepted.firmware, "1234567890");  // ten characters
    // The router's name comes from the second argument, not from the reply.
    registration_accept_settings(&s, "router1", accepted);
    EXPECT_STREQ(s.name, "router1");
    EXPECT_STREQ(s.netmask, "255.255.0.0");
    EXPECT_STREQ(s.phone, "0721");
    EXPECT_EQ(s.isdn_mode, 0);
    // Of the ten firmware characters only the first nine reach the settings.
    EXPECT_STREQ(s.firmware, "123456789");
    EXPECT_EQ(s.line_type, 2);
    EXPECT_STREQ(s.password, "typed");
    EXPECT_EQ(s.exclusive, 1);
}

}  // namespace
