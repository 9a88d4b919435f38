// Opening a router chosen from a list of scanned routers: the unit at the
// address may have been replaced since the scan. The address is asked once
// more, and only the unit chosen is opened; another one, or none, is
// refused before anything else is sent.
#include "engine_fixture.h"

namespace {

const uint8_t kChosen[6] = {0x00, 0xA0, 0xF9, 0x01, 0x02, 0x03};

// A scan answer from `hw` under 10.77.0.2, free.
Bytes answer_of(const uint8_t* hw)
{
    Bytes b = {0x00, 0x00};
    b.insert(b.end(), hw, hw + 6);
    b.insert(b.end(), {0x0A, 0x4D, 0x00, 0x02, 0, 0, 0, 0});
    return b;
}

// Codes of what the router received, acknowledgements left out.
std::vector<uint16_t> codes(RouterSocket& r)
{
    std::vector<uint16_t> out;
    for (const TestDatagram& d : r.drain())
        if (test_frame_code(d.bytes) != T_ACK)
            out.push_back(test_frame_code(d.bytes));
    return out;
}

class ListedOpen : public EngineFixture {};

TEST_F(ListedOpen, TheUnitChosenIsOpenedOnceItAnswersAtItsAddress)
{
    ASSERT_EQ(highstate_open_listed_router(on_open, ip1(), kChosen), 1);
    TestDatagram scan = expect(*r1, T_SCAN_REQUEST);
    EXPECT_EQ(test_frame_sequence(scan.bytes), 0);
    EXPECT_TRUE(r1->quiet()) << "nothing but the scan before the answer";
    EXPECT_TRUE(r2->quiet()) << "the scan goes to the address alone";
    EXPECT_EQ(highstate_get_state(), HIGHSTATE_IDLE);
    send(*r1, T_SCAN_REPLY, answer_of(kChosen));
    expect(*r1, T_OPEN_REQUEST);
    EXPECT_EQ(highstate_get_state(), HIGHSTATE_OPENING);
    EXPECT_TRUE(seen().opens.empty());
    // The open goes on as any other.
    send(*r1, T_OPEN_REPLY, {0, 0, 0, 2, 0, 3, 0, 4}, 0);
    ASSERT_EQ(seen().opens.size(), 1u);
    EXPECT_EQ(seen().opens[0].kind, OPEN_ACCEPTED);
    EXPECT_TRUE(errors().empty());
}

// Another unit answers at the address (the router was replaced between the
// scan and the choice), or none does: the open is refused, naming the unit
// that answered, and nothing is sent to the address; an answer from
// another address, even with the hardware address chosen, counts for
// nothing.
TEST_F(ListedOpen, AnotherUnitOrNoneAtTheAddressIsRefusedBeforeAnythingIsSent)
{
    const uint8_t other[6] = {0x00, 0xA0, 0xF9, 0x00, 0x00, 0x99};
    struct Case {
        const char* what;
        const uint8_t* answers;  // null: r1 stays silent
        const char* named;
        int scans;  // scan requests r1 received
    };
    const Case cases[] = {
        {"another unit", other, "00-a0-f9-00-00-99", 1},
        {"no unit", nullptr, "", HIGHSTATE_SCAN_TICKS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen() = Seen{};
        ASSERT_EQ(highstate_open_listed_router(on_open, ip1(), kChosen), 1);
        send(*r2, T_SCAN_REPLY, answer_of(kChosen));
        EXPECT_TRUE(seen().opens.empty());
        if (c.answers != nullptr)
            send(*r1, T_SCAN_REPLY, answer_of(c.answers));
        // Until the end of a scan's window, and well past it.
        for (int tick = 0; tick < HIGHSTATE_SCAN_TICKS && seen().opens.empty(); ++tick)
            fake_host_tick(1);
        fake_host_tick(5);
        ASSERT_EQ(seen().opens.size(), 1u);
        EXPECT_EQ(seen().opens[0].kind, OPEN_REFUSED);
        EXPECT_EQ(seen().opens[0].reason, HIGHSTATE_OTHER_UNIT);
        EXPECT_STREQ(seen().opens[0].text, c.named);
        EXPECT_EQ(codes(*r1), std::vector<uint16_t>(size_t(c.scans), T_SCAN_REQUEST));
        EXPECT_TRUE(codes(*r2).empty());
        EXPECT_EQ(highstate_get_state(), HIGHSTATE_IDLE);
        EXPECT_TRUE(errors().empty());
    }
    // The engine is free for the next operation.
    ASSERT_EQ(highstate_open_listed_router(on_open, ip1(), kChosen), 1);
    send(*r1, T_SCAN_REPLY, answer_of(kChosen));
    EXPECT_EQ(codes(*r1), (std::vector<uint16_t>{T_SCAN_REQUEST, T_OPEN_REQUEST}));
}

// Only an idle engine starts it, and only for an address it can open; with
// no hardware address it opens at once.
TEST_F(ListedOpen, StartsOnlyWhereAnOpenWouldAndWithoutAChoiceOpensAtOnce)
{
    EXPECT_EQ(highstate_open_listed_router(on_open, 0, kChosen), 0);
    EXPECT_EQ(highstate_open_listed_router(on_open, TEST_NET_BROADCAST_IP, kChosen), 0);
    EXPECT_TRUE(r1->quiet());
    EXPECT_GT(highstate_open_listed_router(on_open, ip1(), nullptr), 0);
    expect(*r1, T_OPEN_REQUEST);
    EXPECT_EQ(highstate_open_listed_router(on_open, ip2(), kChosen), 0);
    EXPECT_TRUE(r2->quiet());
}

}  // namespace
