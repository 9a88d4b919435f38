// The question before a firmware download that loses entries of the
// router: what is lost, where the copy went, and whether to go on.
#include "download_question.h"

#include "dialog_fixture.h"
#include "message_tables.h"
#include "record_defaults.h"

namespace {

// Fixture for download_losses and the texts built from its result. TearDown restores the default
// language before the base fixture tears down.
class DownloadQuestionTest : public DialogLogicTest {
protected:
    void TearDown() override
    {
        messages_choose_language(nullptr);
        DialogLogicTest::TearDown();
    }

    // Starts from line_defaults and changes only host and phone, so every other field matches the
    // defaults.
    static LineTarget target(const char* host, const char* phone)
    {
        LineTarget l = line_defaults;
        myutil_copy_text(l.host, host);
        myutil_copy_text(l.phone, phone);
        return l;
    }

    // A line target whose layer-2 parameters no definition matches.
    static LineTarget undescribed(const char* host, const char* phone)
    {
        LineTarget l = target(host, phone);
        l.proto2 = nullptr;
        l.proto2_code = 1;
        // These five values appear, in this order, in the left-out line as blocksize, addr_a,
        // addr_b, modulo and windowsize; with proto2 null and code 1 the line reads "L2 code=1
        // ..., L3 null".
        l.proto2_params = {1000, 3, 1, 8, 7};
        return l;
    }
};

TEST_F(DownloadQuestionTest, SaysWhatIsLostAndWhereTheCopyWent)
{
    // The cases compare the sent tables against this pointer. Sending it means empty tables: these
    // erase a router that holds entries, but lose nothing on a router whose tables are empty.
    ListObject* none = list_object_instance;
    ListObject* routes = own(listhelp_new_route_list());
    ListObject* filters = own(listhelp_new_filter_list());
    ListObject* known = lines({target("10.1.1.1", "111")});
    ListObject* mixed = lines(
        {target("10.1.1.1", "111"), undescribed("10.1.1.2", "222"), undescribed("gw3", "333")});
    // Targets 2 and 3 of mixed are listed with their 1-based place in the sent list. Target 1 has
    // a described protocol, so it is not listed.
    const std::string left_out =
        "No Definition Describes The Protocols Of These Line Targets;\n"
        "They Cannot Be Written Into The Firmware And Will Be Lost:\n"
        "2: 10.1.1.2 222 (L2 code=1 blocksize=1000 addr_a=3 addr_b=1 modulo=8 windowsize=7, L3 "
        "null)\n"
        "3: gw3 333 (L2 code=1 blocksize=1000 addr_a=3 addr_b=1 modulo=8 windowsize=7, L3 null)\n";
    const std::string erased =
        "The New Permanent Connection Needs Empty Tables:\n"
        "The Download Erases Every Line Target, Route And Filter Rule\n";
    const std::string end =
        "Configuration Saved To /tmp/save.cfg.1\nStart The Firmwaredownload All The Same?";
    const struct {
        const char* name;
        ListObject* sent;  // line targets sent; routes and filters go alike
        ListObject* held;
        const char* text;  // "" when nothing is lost
    } cases[] = {
        {"the tables the router holds", known, known, ""},
        {"no tables to a router without configuration", nullptr, nullptr, ""},
        {"empty tables to a router that holds none", none, lines({}), ""},
        {"empty tables erase", none, known, "E"},
        {"line targets left out", mixed, mixed, "L"},
    };
    for (const auto& c : cases) {
        // Routes and filters follow the line targets of each case: empty when those are empty,
        // absent when those are absent, and otherwise the very routes and filters the router
        // holds. Only the line targets differ between sent and held.
        ListObject* sent_rest = c.sent == none ? none : c.sent == nullptr ? nullptr : routes;
        ListObject* sent_filters = c.sent == none ? none : c.sent == nullptr ? nullptr : filters;
        const DownloadLosses losses =
            download_losses(c.sent, sent_rest, sent_filters, c.held, routes, filters);
        // The letter in c.text picks the expected question. "E" gives the erase warning and "L"
        // the left-out list; each is followed by the saved-copy line and the closing question. ""
        // means no question at all.
        const std::string expected = std::string(c.text) == "E"   ? erased + end
                                     : std::string(c.text) == "L" ? left_out + end
                                                                  : "";
        // download_loses_entries must agree with whether a question is expected. The question text
        // is checked only when one is expected.
        EXPECT_EQ(download_loses_entries(losses), !expected.empty()) << c.name;
        if (!expected.empty()) {
            EXPECT_EQ(download_question_text(losses, "/tmp/save.cfg.1"), expected) << c.name;
        }
    }
}

TEST_F(DownloadQuestionTest, GermanTextsAndTheRefusalAfterTheRoutersQuestion)
{
    ListObject* mixed = lines({undescribed("10.1.1.2", "222")});
    // Empty routes and filters are sent while none are held. The German question below holds only
    // the left-out paragraph, so this pairing adds no erase warning.
    const DownloadLosses losses =
        download_losses(mixed, list_object_instance, list_object_instance, mixed, nullptr, nullptr);
    const std::string line =
        "1: 10.1.1.2 222 (L2 code=1 blocksize=1000 addr_a=3 addr_b=1 modulo=8 windowsize=7, L3 "
        "null)";
    // The refusal ends with the same numbered target line that the question lists, with no
    // trailing newline after it.
    EXPECT_EQ(download_left_out_refusal(losses.left_out),
              "Line Targets With Unknown Protocols\nCannot Be Written Into The Firmware\n"
              "Firmwaredownload Not Started\n" +
                  line);
    EXPECT_EQ(download_copy_failed_text(),
              "Configuration Could Not Be Saved\nFirmwaredownload Not Started");

    // The German question keeps the target line word for word, with its English field names; only
    // the surrounding sentences change.
    messages_choose_language(GERMAN_REGISTER_LABEL);
    EXPECT_EQ(download_question_text(losses, "/tmp/save.cfg"),
              "Keine Definition beschreibt die Protokolle dieser Verbindungen;\n"
              "sie k\366nnen nicht in die Firmware geschrieben werden und gehen verloren:\n" +
                  line +
                  "\nKonfiguration in /tmp/save.cfg gesichert\n"
                  "Firmwaredownload trotzdem starten?");
    EXPECT_EQ(download_copy_failed_text(),
              "Konfiguration konnte nicht gesichert werden\nFirmwaredownload nicht gestartet");
}

}  // namespace
