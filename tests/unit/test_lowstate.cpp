// The acknowledged datagram layer against routers on the in-process datagram
// network, with virtual ticks: numbering, acknowledgement, retransmission
// timing, the duplicate filter and the transport errors.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fake_udp.h"
#include "lowstate.h"
#include "myutil.h"
#include "udp.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Delivered {
    uint32_t sender;
    uint16_t code;
    uint16_t sequence;
    Bytes payload;
    bool null_data;  // the layer handed over a null pointer
};

std::vector<Delivered> delivered;
std::vector<Delivered> acked;
std::vector<int> errors;
LowstateAckCallback chained_ack = nullptr;  // set by a test that chains sends

void record(std::vector<Delivered>& into, uint32_t sender, uint16_t code, uint16_t sequence,
            const uint8_t* data, int length)
{
    Bytes payload = data != nullptr && length > 0 ? Bytes(data, data + length) : Bytes{};
    into.push_back(Delivered{sender, code, sequence, payload, data == nullptr});
}

void on_receive(uint32_t sender, uint16_t code, uint16_t sequence, const uint8_t* data, int length)
{
    record(delivered, sender, code, sequence, data, length);
}

void on_ack(uint32_t sender, uint16_t code, uint16_t sequence, const uint8_t* data, int length)
{
    record(acked, sender, code, sequence, data, length);
    if (chained_ack != nullptr)
        chained_ack(sender, code, sequence, data, length);
}

void on_error(int code)
{
    errors.push_back(code);
}

constexpr uint32_t UNREACHABLE = 0xC0000201;  // 192.0.2.1: off the network
const Bytes PAYLOAD = {0x11, 0x22, 0x33};

class AckLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        delivered.clear();
        acked.clear();
        errors.clear();
        chained_ack = nullptr;
        fake_host_reset();
        fake_udp_reset();
        myutil_set_config(TEST_NET_WORKSTATION_IP, TEST_NET_NETMASK, 0);
        ASSERT_EQ(lowstate_init(TEST_NET_PORT, on_receive, on_error), 0);
    }

    void TearDown() override
    {
        lowstate_set_connect_state(0, 1, 0);
        myutil_set_config(0, 0, 1);
    }

    // The next datagram the router gets from the workstation.
    Bytes next_at(FakeUdpPeer& router)
    {
        TestDatagram got;
        if (!router.receive(&got))
            return {};
        EXPECT_EQ(got.from, TEST_NET_WORKSTATION_IP);
        return got.bytes;
    }

    // A router sends; the workstation reads what arrived.
    void from_router(FakeUdpPeer& router, const Bytes& bytes)
    {
        ASSERT_TRUE(router.send_to(TEST_NET_WORKSTATION_IP, bytes));
        fake_host_pump(0);
    }

    // Fine ticks pass until the router gets something (at most the longest
    // wait of the back-off and a tick).
    Bytes next_repeat(FakeUdpPeer& router)
    {
        for (int fine = 0; fine < (LOWSTATE_GIVE_UP_MS / 1000 + 1) * UDP_FINE_PER_TICK; fine++) {
            fake_host_fine_tick(1);
            Bytes got = next_at(router);
            if (!got.empty())
                return got;
        }
        return {};
    }

    // One acknowledged message to router 1, which acknowledges every arrival
    // `delay` fine ticks later and loses the first `lose` of them. Returns
    // how often it went out; `fine` (may be null) gets the fine ticks until
    // the acknowledgement ended the wait.
    int exchange(int delay, int lose = 0, int* fine_out = nullptr, bool again = false)
    {
        int counter = again ? last_ : send_acked(test_net_router_ip(1));
        if (again) {
            EXPECT_EQ(lowstate_resend(seq(counter), on_ack), seq(counter));
        }
        EXPECT_GT(counter, 0);
        int sent = 0;
        std::vector<int> ack_at;
        int fine = 0;
        for (; fine <= 8 * LOWSTATE_GIVE_UP_MS / UDP_FINE_TICK_MS; fine++) {
            if (fine > 0)
                fake_host_fine_tick(1);
            if (fine > 0 && fine % UDP_FINE_PER_TICK == 0)
                fake_host_tick_callback()();
            for (size_t i = r1->drain(0).size(); i > 0; i--) {
                if (++sent > lose)
                    ack_at.push_back(fine + delay);
            }
            for (int at : ack_at) {
                if (at == fine && lowstate_awaiting_ack())
                    from_router(*r1, test_frame_ack(seq(counter)));
            }
            if (!lowstate_awaiting_ack())
                break;
        }
        if (fine_out != nullptr)
            *fine_out = fine;
        return sent;
    }

    // An acknowledged send; its result as the ordinal of the test's numbered
    // sends (1 for the first), since each run numbers from a start of its
    // own, or -1.
    int send_acked(uint32_t to, uint16_t code = 0x0102, const Bytes& payload = PAYLOAD)
    {
        int counter = lowstate_send(to, code, payload.data(), int(payload.size()), 1, on_ack);
        if (counter <= 0)
            return counter;
        if (base_ == 0)
            base_ = counter;
        last_ = (counter - base_ + 0xFFFF) % 0xFFFF + 1;
        return last_;
    }

    // The number the k-th numbered send of the test carries (from 1).
    uint16_t seq(int k) const { return uint16_t((base_ - 1 + k - 1) % 0xFFFF + 1); }
    int base_ = 0;
    int last_ = 0;  // the ordinal of the last numbered send

    std::unique_ptr<FakeUdpPeer> r1 = std::make_unique<FakeUdpPeer>(test_net_router_ip(1));
    std::unique_ptr<FakeUdpPeer> r2 = std::make_unique<FakeUdpPeer>(test_net_router_ip(2));
};

// Each run numbers from a start of its own, so that a router that keeps its
// reply to a repeated request never takes a new run's first request for
// the last run's; the numbers go on over a disconnect and past 65535 to 1,
// never 0 (no acknowledgement wanted).
TEST_F(AckLayer, AcknowledgedSendsAreNumberedOnFromARandomStart)
{
    for (int expected : {1, 2, 3}) {
        ASSERT_EQ(send_acked(test_net_router_ip(1)), expected);
        EXPECT_EQ(next_at(*r1), test_frame(0x0102, seq(expected), PAYLOAD));
        from_router(*r1, test_frame_ack(seq(expected)));
        ASSERT_EQ(acked.size(), size_t(expected));
    }
    lowstate_set_connect_state(0, 1, 0);
    EXPECT_EQ(send_acked(test_net_router_ip(1)), 4);
    EXPECT_EQ(test_frame_sequence(next_at(*r1)), seq(4));
    from_router(*r1, test_frame_ack(seq(4)));
    for (int i = 0; i < 0xFFFF; ++i) {
        int counter = lowstate_send(test_net_router_ip(1), 0x0102, nullptr, 0, 1, nullptr);
        ASSERT_GE(counter, 1);
        ASSERT_LE(counter, 0xFFFF);
        ASSERT_EQ(test_frame_sequence(next_at(*r1)), counter);
        from_router(*r1, test_frame_ack(uint16_t(counter)));
    }
    EXPECT_EQ(send_acked(test_net_router_ip(1)), 5) << "every number once, then round again";
    EXPECT_TRUE(errors.empty());

    std::set<int> firsts;
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(lowstate_init(TEST_NET_PORT, on_receive, on_error), 0);
        firsts.insert(lowstate_send(test_net_router_ip(1), 0x0102, nullptr, 0, 1, nullptr));
        lowstate_set_connect_state(0, 1, 0);
    }
    EXPECT_GT(firsts.size(), 1u) << "three runs, three times the same first number";
}

TEST_F(AckLayer, PlainSendCarriesSequenceZeroAndAwaitsNothing)
{
    EXPECT_EQ(lowstate_send(test_net_router_ip(1), 0x0A0B, PAYLOAD.data(), 3, 0, nullptr), 0);
    EXPECT_EQ(next_at(*r1), test_frame(0x0A0B, 0, PAYLOAD));
    EXPECT_EQ(lowstate_send(test_net_router_ip(1), 0x0A0C, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(next_at(*r1), test_frame(0x0A0C, 0));
    fake_host_tick(12);
    EXPECT_TRUE(r1->quiet());
    EXPECT_TRUE(errors.empty());
    // Nothing is outstanding: an acknowledged send goes through.
    EXPECT_EQ(send_acked(test_net_router_ip(1)), 1);
}

// Without an acknowledgement from a router never measured, the message is
// repeated after one second, then every two seconds (the back-off stops
// there), and given up when the last of its tries is two seconds overdue; a
// fine timer fires on the fine tick after its count, so each wait is a fine
// tick longer.
TEST_F(AckLayer, UnacknowledgedMessageIsRepeatedWithADoublingTimeOutThenGivenUp)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    ASSERT_EQ(fake_host_fine_ms(), UDP_FINE_TICK_MS);
    const Bytes first = next_at(*r1);
    ASSERT_EQ(first, test_frame(0x0102, seq(1), PAYLOAD));
    // A fine timer of n fine ticks fires on the (n+1)-th.
    std::vector<int> repeats_at;
    int wait_ms = 1000;
    int at = wait_ms / UDP_FINE_TICK_MS + 1;
    for (int repeat = 1; repeat < LOWSTATE_TRIES; repeat++) {
        repeats_at.push_back(at);
        wait_ms = std::min(2 * wait_ms, LOWSTATE_GIVE_UP_MS);
        at += wait_ms / UDP_FINE_TICK_MS + 1;
    }
    const int give_up_at = at;
    // 1, 2, 4, 8 seconds, then the give-up time for the last three.
    ASSERT_EQ(give_up_at * UDP_FINE_TICK_MS, 51350);
    std::vector<int> repeated;
    for (int fine = 1; fine <= 60 * UDP_FINE_PER_TICK; fine++) {
        fake_host_fine_tick(1);
        if (fine % UDP_FINE_PER_TICK == 0)
            fake_host_tick_callback()();
        for (const TestDatagram& d : r1->drain(20)) {
            EXPECT_EQ(d.bytes, first) << "fine tick " << fine;
            repeated.push_back(fine);
        }
        ASSERT_EQ(errors,
                  fine < give_up_at ? std::vector<int>{} : std::vector<int>{LOWSTATE_NO_ACK})
            << "fine tick " << fine;
    }
    EXPECT_EQ(repeated, repeats_at);
    // Idle again: no more transmissions, and a new message is accepted.
    fake_host_tick(8);
    EXPECT_TRUE(r1->quiet());
    EXPECT_EQ(send_acked(test_net_router_ip(1)), 2);
    EXPECT_EQ(errors.size(), 1u);
}

// Routers that acknowledge every arrival after a fixed time, by table: one
// that answers within a third of a second never gets a duplicate, a slow one
// (a second and a half) one in thirty messages, the first, before its time
// is known; one that takes seconds gets a few in the first messages, until
// the back-off reaches its time and a message that went out once times it.
TEST_F(AckLayer, RepeatsFollowTheRoutersOwnAcknowledgementTime)
{
    const struct {
        int delay_ms;
        int repeats;
    } cases[] = {{0, 0}, {100, 0}, {300, 0}, {500, 0}, {1500, 1}, {2500, 2}, {5000, 3}, {9000, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay_ms);
        ASSERT_EQ(lowstate_init(TEST_NET_PORT, on_receive, on_error), 0);
        base_ = 0;
        int repeats = 0;
        for (int message = 0; message < 30; message++)
            repeats += exchange(c.delay_ms / UDP_FINE_TICK_MS) - 1;
        EXPECT_EQ(repeats, c.repeats);
        EXPECT_TRUE(errors.empty());
    }
}

// Once the router is known to answer at once, a lost message goes out again
// within 0.3 s.
TEST_F(AckLayer, ALossToAFastRouterCostsLittle)
{
    for (int message = 0; message < 10; message++)
        ASSERT_EQ(exchange(0), 1);
    int fine = 0;
    EXPECT_EQ(exchange(0, 1, &fine), 2);
    EXPECT_LE(fine * UDP_FINE_TICK_MS, 300);
}

// Karn: a message lost three times goes out a fourth time, and its
// acknowledgement may answer any copy, so it is no sample; the backed-off
// time-out stays until a message that went out once is acknowledged, and
// from then a loss costs as little as one before.
TEST_F(AckLayer, AfterLossesTheBackOffStaysUntilAMessageGoesOutOnce)
{
    for (int message = 0; message < 10; message++)
        ASSERT_EQ(exchange(0), 1);
    EXPECT_EQ(exchange(0, 3), 4);
    EXPECT_EQ(lowstate_rtt().rto_ms, 8 * LOWSTATE_RTO.floor_ms);
    EXPECT_EQ(exchange(0), 1);
    int fine = 0;
    EXPECT_EQ(exchange(0, 1, &fine), 2);
    EXPECT_LE(fine * UDP_FINE_TICK_MS, 300);
}

// Every message gets as many tries as a fresh one, whatever time-out it
// starts from: the one after a message that needed repeats starts from the
// backed-off time-out (Karn keeps it until a message goes out once), and
// still gets through when all but its last try are lost; so does a message
// asked again under its own number. A silent router is given up after those
// tries and at least twelve seconds, within seven waits of at most the
// give-up time whatever the time-out.
TEST_F(AckLayer, EveryMessageGetsAsManyTriesWhateverItsTimeOut)
{
    constexpr int tries = LOWSTATE_TRIES;
    const struct {
        const char* before;
        int messages;  // acknowledged at once before ...
        int lost;      // ... one whose first transmissions are lost
        bool again;    // the message then is that one asked again
    } cases[] = {{"nothing", 0, -1, false},
                 {"a fast router", 10, 0, false},
                 {"repeats", 10, 3, false},
                 {"many repeats", 0, tries - 1, false},
                 {"its own repeats", 0, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        for (bool silent : {false, true}) {
            ASSERT_EQ(lowstate_init(TEST_NET_PORT, on_receive, on_error), 0);
            base_ = 0;
            errors.clear();
            for (int message = 0; message < c.messages; message++)
                ASSERT_EQ(exchange(0), 1);
            if (c.lost >= 0) {
                ASSERT_EQ(exchange(0, c.lost), c.lost + 1);
            }
            int fine = 0;
            int sent = exchange(0, silent ? 1000 : tries - 1, &fine, c.again);
            EXPECT_EQ(sent, tries);
            EXPECT_EQ(errors, silent ? std::vector<int>{LOWSTATE_NO_ACK} : std::vector<int>{});
            EXPECT_LE(fine * UDP_FINE_TICK_MS, tries * (LOWSTATE_GIVE_UP_MS + UDP_FINE_TICK_MS));
            if (silent) {
                EXPECT_GE(fine * UDP_FINE_TICK_MS, 12000);
            }
        }
    }
}

// A router that answered at once turns slow (0.3 s): its acknowledgement of
// a message comes just as the repeat goes out, as if it answered the
// repeat. The time-out still learns the new time within a few messages
// instead of repeating every message for ever.
TEST_F(AckLayer, ARouterThatTurnsSlowIsMeasuredAgain)
{
    for (int message = 0; message < 10; message++)
        ASSERT_EQ(exchange(0), 1);
    int repeats = 0;
    for (int message = 0; message < 20; message++)
        repeats += exchange(300 / UDP_FINE_TICK_MS) - 1;
    EXPECT_LE(repeats, 3);
    EXPECT_GT(lowstate_rtt().rto_ms, 300);
    EXPECT_EQ(exchange(300 / UDP_FINE_TICK_MS), 1);
}

// Karn: the acknowledgement of a message that went out twice may answer
// either copy, so it is no sample; the doubled time-out stays until a
// message that went out once is acknowledged.
TEST_F(AckLayer, AnAcknowledgedRepeatIsNoSampleAndTheBackOffStays)
{
    constexpr int slow = 1500 / UDP_FINE_TICK_MS;
    EXPECT_EQ(exchange(slow), 2);
    EXPECT_EQ(lowstate_rtt().samples, 0);
    EXPECT_EQ(lowstate_rtt().rto_ms, 2000);
    EXPECT_EQ(exchange(slow), 1);
    EXPECT_EQ(lowstate_rtt().samples, 1);
    EXPECT_EQ(lowstate_rtt().srtt_ms, 1500);
}

// Every acknowledgement of the last message is counted: a second one, after
// the first ended the wait, says the router had it twice.
TEST_F(AckLayer, FurtherAcknowledgementsOfTheLastMessageAreCounted)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    EXPECT_EQ(lowstate_ack_count(seq(1)), 0);
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(lowstate_ack_count(seq(1)), 1);
    from_router(*r2, test_frame_ack(seq(1)));  // another router's says nothing
    from_router(*r1, test_frame_ack(seq(7)));  // nor one of another number
    EXPECT_EQ(lowstate_ack_count(seq(1)), 1);
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(lowstate_ack_count(seq(1)), 2);
    EXPECT_EQ(acked.size(), 1u);  // the callback ran once
}

// An acknowledgement beyond one per transmission shows a network that
// brings datagrams twice, however late it comes: after the next message
// went out, or after a repeat of its own. The gap between a first
// acknowledgement and its copy is how long copies may take.
TEST_F(AckLayer, ASecondAcknowledgementIsKnownWheneverItComes)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r1, test_frame_ack(seq(1)));
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 2);
    next_at(*r1);
    EXPECT_EQ(lowstate_doubled(), 0);
    EXPECT_EQ(lowstate_ack_count(seq(2)), 0);
    fake_host_fine_tick(3);
    from_router(*r1, test_frame_ack(seq(1)));  // the copy, three fine ticks late
    EXPECT_EQ(lowstate_doubled(), 1);
    EXPECT_EQ(lowstate_copy_lag(), 3u);
    EXPECT_EQ(lowstate_ack_count(seq(1)), 2);
    EXPECT_EQ(lowstate_awaiting_ack(), 1) << "message 2 still awaits its own";

    // Two acknowledgements of a message that went out twice are its own.
    from_router(*r1, test_frame_ack(seq(2)));
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 3);
    next_at(*r1);
    EXPECT_FALSE(next_repeat(*r1).empty());
    from_router(*r1, test_frame_ack(seq(3)));
    from_router(*r1, test_frame_ack(seq(3)));
    EXPECT_EQ(lowstate_doubled(), 1);
}

// A repeat under the message's own number awaits its acknowledgement anew
// and counts as a transmission; another number is not repeated.
TEST_F(AckLayer, TheLastMessageIsSentAgainUnderItsOwnNumber)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    const Bytes first = next_at(*r1);
    EXPECT_EQ(lowstate_resend(seq(1), on_ack), -1);  // still awaited: busy
    EXPECT_EQ(errors, std::vector<int>{LOWSTATE_BUSY});
    errors.clear();
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(lowstate_resend(seq(2), on_ack), 0);
    EXPECT_TRUE(r1->quiet());
    EXPECT_EQ(lowstate_resend(seq(1), on_ack), seq(1));
    EXPECT_EQ(next_at(*r1), first);
    EXPECT_EQ(lowstate_awaiting_ack(), 1);
    EXPECT_EQ(lowstate_sent_count(seq(1)), 2);
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(lowstate_awaiting_ack(), 0);
    EXPECT_EQ(acked.size(), 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AckLayer, MatchingAcknowledgementEndsTheWaitAndReachesTheCallback)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    fake_host_tick(5);  // repeats after one and three seconds
    EXPECT_EQ(r1->drain(20).size(), 2u);
    from_router(*r1, test_frame_ack(seq(1)));
    ASSERT_EQ(acked.size(), 1u);
    EXPECT_EQ(acked[0].sender, test_net_router_ip(1));
    EXPECT_EQ(acked[0].code, LOWSTATE_ACK_CODE);
    EXPECT_EQ(acked[0].payload, (Bytes{uint8_t(seq(1) >> 8), uint8_t(seq(1))}));
    EXPECT_TRUE(delivered.empty());
    fake_host_tick(12);
    EXPECT_TRUE(r1->quiet());
    EXPECT_TRUE(errors.empty());
}

TEST_F(AckLayer, AcknowledgementsThatDoNotMatchAreIgnored)
{
    struct Case {
        const char* what;
        int router;            // who sends it
        int ack_offset;        // an acknowledgement of the awaited number plus this, or
        Bytes bytes;           // ... these bytes (ack_offset -1)
        Bytes before_from_r2;  // read first, so the receive buffer holds its bytes
    };
    const Case cases[] = {
        {"wrong number", 1, 1, {}, {}},
        {"right number from another router", 2, 0, {}, {}},
        {"no payload", 1, -1, test_frame(0xFF00, 0), {}},
        {"one byte of payload", 1, -1, test_frame(0xFF00, 0, {1}), {}},
        // The missing second byte must not be taken from the datagram before.
        {"one byte after a longer one", 1, -1, test_frame(0xFF00, 0, {0}), test_frame_ack(1)},
        {"number in the sequence field only", 1, -1, test_frame(0xFF00, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        acked.clear();
        errors.clear();
        lowstate_set_connect_state(0, 1, 0);
        uint16_t awaited = seq(send_acked(test_net_router_ip(1)));
        next_at(*r1);
        if (!c.before_from_r2.empty())
            from_router(*r2, c.before_from_r2);
        Bytes bytes = c.bytes;
        if (c.ack_offset >= 0)
            bytes = test_frame_ack(uint16_t(awaited + c.ack_offset));
        from_router(c.router == 1 ? *r1 : *r2, bytes);
        if (uint16_t numbered = test_frame_sequence(c.bytes)) {
            EXPECT_EQ(next_at(*r1), test_frame_ack(numbered));  // numbered: acknowledged itself
        }
        EXPECT_TRUE(acked.empty());
        EXPECT_TRUE(delivered.empty());
        EXPECT_EQ(test_frame_sequence(next_repeat(*r1)), awaited);  // still repeated
        from_router(*r1, test_frame_ack(awaited));
        EXPECT_EQ(acked.size(), 1u);
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(AckLayer, AnyCodeOfTheAcknowledgementClassAcknowledges)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r1, test_frame(0xFF37, 0, {uint8_t(seq(1) >> 8), uint8_t(seq(1))}));
    EXPECT_EQ(acked.size(), 1u);
}

TEST_F(AckLayer, SecondAcknowledgedSendIsRefusedAndTheFirstKeepsItsSchedule)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    const Bytes first = next_at(*r1);
    fake_host_tick(2);
    EXPECT_EQ(send_acked(test_net_router_ip(2), 0x0999, {9}), -1);
    EXPECT_EQ(errors, std::vector<int>{LOWSTATE_BUSY});
    EXPECT_TRUE(r2->quiet());
    fake_host_tick(2);  // tick 4 of the first message
    EXPECT_EQ(next_at(*r1), first);
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(acked.size(), 1u);
}

TEST_F(AckLayer, AwaitingAckIsToldFromTheSendUntilItsEnd)
{
    EXPECT_EQ(lowstate_awaiting_ack(), 0);
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    EXPECT_EQ(lowstate_awaiting_ack(), 1);
    EXPECT_EQ(lowstate_send(test_net_router_ip(1), 0x0A0B, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(lowstate_awaiting_ack(), 1) << "a plain send leaves the wait";
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(lowstate_awaiting_ack(), 0) << "acknowledged";

    ASSERT_EQ(send_acked(test_net_router_ip(1)), 2);
    lowstate_answered(seq(2));
    EXPECT_EQ(lowstate_awaiting_ack(), 0) << "answered";
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 3);
    fake_host_tick(60);
    EXPECT_EQ(errors, std::vector<int>{LOWSTATE_NO_ACK});
    EXPECT_EQ(lowstate_awaiting_ack(), 0) << "given up";
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 4);
    lowstate_set_connect_state(0, 1, 0);
    EXPECT_EQ(lowstate_awaiting_ack(), 0) << "connection dropped";
}

TEST_F(AckLayer, PlainSendWhileAwaitingKeepsTheAwaitedMessage)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    const Bytes first = next_at(*r1);
    EXPECT_EQ(lowstate_send(test_net_router_ip(2), 0x0555, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(next_at(*r2), test_frame(0x0555, 0));
    fake_host_tick(4);
    EXPECT_EQ(next_at(*r1), first);  // the awaited message, to its own router
    EXPECT_TRUE(r2->quiet());
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(acked.size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AckLayer, NumberedMessagesAreAcknowledgedAtOnceAndDelivered)
{
    from_router(*r1, test_frame(0x0301, 5, {0xAA, 0xBB}));
    EXPECT_EQ(next_at(*r1), test_frame_ack(5));
    from_router(*r1, test_frame(0x0302, 0, {0xCC}));
    EXPECT_TRUE(r1->quiet());  // unnumbered: no acknowledgement
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].sender, test_net_router_ip(1));
    EXPECT_EQ(delivered[0].code, 0x0301);
    EXPECT_EQ(delivered[0].sequence, 5);
    EXPECT_EQ(delivered[0].payload, (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(delivered[1].payload, (Bytes{0xCC}));
}

TEST_F(AckLayer, DatagramsShorterThanTheHeaderAreDroppedUnacknowledged)
{
    for (const Bytes& shorter :
         {Bytes{}, Bytes{0x03}, Bytes{0x03, 0x01}, Bytes{0x03, 0x01, 0x00}}) {
        from_router(*r1, shorter);
    }
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(r1->quiet());
    // A bare header is a whole message with no payload.
    from_router(*r1, test_frame(0x0304, 2));
    EXPECT_EQ(next_at(*r1), test_frame_ack(2));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].null_data);
    EXPECT_TRUE(delivered[0].payload.empty());
}

TEST_F(AckLayer, AcknowledgementsArrivingWhileIdleAreIgnored)
{
    from_router(*r1, test_frame_ack(seq(1)));
    from_router(*r1, test_frame(0xFF01, 0, {0, 0}));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(acked.empty());
    EXPECT_TRUE(r1->quiet());
}

TEST_F(AckLayer, StaleNumbersFromTheConnectedRouterAreAcknowledgedButNotDelivered)
{
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    struct Step {
        uint16_t sequence;
        bool delivered;
    };
    const Step steps[] = {{9, true}, {7, false}, {9, false}, {10, true}, {0, true}, {8, false}};
    size_t count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sequence);
        from_router(*r1, test_frame(0x0310, s.sequence));
        if (s.sequence != 0) {
            EXPECT_EQ(next_at(*r1), test_frame_ack(s.sequence));
        }
        count += s.delivered;
        EXPECT_EQ(delivered.size(), count);
    }
}

// The router's counter passes 65535 and starts again at 1: a number is
// older than the last one only when it is at most half the number space
// behind it, whichever side of the wrap the two are on.
TEST_F(AckLayer, StaleNumbersAreToldApartAcrossTheWrap)
{
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    struct Step {
        uint16_t sequence;
        bool delivered;
    };
    const Step steps[] = {
        {65525, true},                   // the first number after the connection, whatever it is
        {65535, true},  {1, true},       // after the wrap
        {65535, false},                  // two behind, before the wrap: a stale duplicate
        {1, false},                      // the last one again: a copy
        {2, true},      {32770, false},  // exactly half the space behind 2: older
        {32769, true},                   // one less than half: newer
        {1, false},                      // half behind 32769
    };
    size_t count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sequence);
        from_router(*r1, test_frame(0x0310, s.sequence));
        EXPECT_EQ(next_at(*r1), test_frame_ack(s.sequence));
        count += s.delivered;
        EXPECT_EQ(delivered.size(), count);
    }
}

TEST_F(AckLayer, NumbersSeenBeforeAConnectionDoNotMakeTheRoutersOwnLookStale)
{
    from_router(*r2, test_frame(0x0320, 50));  // another router, during a scan
    next_at(*r2);
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    from_router(*r1, test_frame(0x0321, 3));
    next_at(*r1);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].code, 0x0321);
}

TEST_F(AckLayer, WithoutAConnectionOldNumbersAreStillDelivered)
{
    for (uint16_t sequence : {9, 7, 7})
        from_router(*r1, test_frame(0x0330, sequence));
    EXPECT_EQ(delivered.size(), 3u);
    EXPECT_EQ(r1->drain(20).size(), 3u);  // each acknowledged
}

TEST_F(AckLayer, ConnectedRouterSendingANumberedMessageWhileAwaitingIsAnError)
{
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r1, test_frame(0x0340, 4));
    EXPECT_EQ(next_at(*r1), test_frame_ack(4));  // acknowledged all the same
    EXPECT_EQ(errors, std::vector<int>{LOWSTATE_UNEXPECTED_REQUEST});
    EXPECT_TRUE(delivered.empty());
    from_router(*r1, test_frame(0x0341, 0));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].code, 0x0341);
}

// The layer above awaits a reply of code 0x0370 (from whoever asks it).
int awaits_0x0370(uint32_t, uint16_t code)
{
    return code == 0x0370;
}

// A router that numbers its replies, our acknowledgement lost: the reply the
// layer above awaits is delivered during the wait, through the duplicate
// filter, and its number becomes the last one; a number already used is a
// copy, dropped; what the check does not take for that reply is still an
// error. The wait itself goes on until the layer above says the message was
// answered.
TEST_F(AckLayer, AnAwaitedNumberedReplyIsDeliveredDuringTheWait)
{
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    lowstate_set_answer_check(awaits_0x0370);
    from_router(*r1, test_frame(0x0371, 20));  // while idle: the last number is 20
    next_at(*r1);
    struct Step {
        uint16_t code;
        uint16_t sequence;
        bool delivered;
        bool error;  // LOWSTATE_UNEXPECTED_REQUEST
    };
    const Step steps[] = {
        {0x0370, 20, false, false},                              // the last number: a copy
        {0x0370, 19, false, false},                              // older
        {0x0372, 21, false, true},                               // not the awaited reply
        {0x0370, 21, true, false},  {0x0370, 21, false, false},  // now the last one
    };
    size_t count = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << s.code << " " << std::dec << s.sequence);
        errors.clear();
        const int counter = send_acked(test_net_router_ip(1));
        ASSERT_GT(counter, 0);
        next_at(*r1);
        from_router(*r1, test_frame(s.code, s.sequence));
        EXPECT_EQ(next_at(*r1), test_frame_ack(s.sequence));  // acknowledged in every case
        count += s.delivered;
        ASSERT_EQ(delivered.size(), count);
        if (s.delivered) {
            EXPECT_EQ(delivered.back().sequence, s.sequence);
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(lowstate_awaiting_ack(), 1) << "only the layer above ends the wait";
            lowstate_answered(seq(counter));
        } else {
            EXPECT_EQ(errors,
                      s.error ? std::vector<int>{LOWSTATE_UNEXPECTED_REQUEST} : std::vector<int>{});
            lowstate_answered(seq(counter));
        }
        EXPECT_EQ(lowstate_awaiting_ack(), 0);
    }
}

TEST_F(AckLayer, WithoutACheckEveryNumberedMessageDuringTheWaitIsAnError)
{
    lowstate_set_answer_check(awaits_0x0370);
    ASSERT_EQ(lowstate_init(TEST_NET_PORT, on_receive, on_error), 0);  // clears the check
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r1, test_frame(0x0370, 4));
    EXPECT_EQ(errors, std::vector<int>{LOWSTATE_UNEXPECTED_REQUEST});
    EXPECT_TRUE(delivered.empty());
}

TEST_F(AckLayer, WhileOpeningANumberedMessageIsDeliveredDuringTheWait)
{
    // Not connected yet (an open in progress): the reply may come before the
    // acknowledgement.
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r1, test_frame(0x0350, 20));
    EXPECT_EQ(next_at(*r1), test_frame_ack(20));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(delivered.size(), 1u);
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(acked.size(), 1u);
}

TEST_F(AckLayer, NumbersDeliveredDuringTheWaitDoNotBecomeTheLastOne)
{
    lowstate_set_connect_state(1, 1, test_net_router_ip(1));
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r2, test_frame(0x0352, 20));  // the filter was kept: another router
    ASSERT_EQ(delivered.size(), 1u);
    from_router(*r1, test_frame_ack(seq(1)));
    ASSERT_EQ(acked.size(), 1u);
    from_router(*r1, test_frame(0x0353, 15));
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(AckLayer, ConnectionFiltersOtherSendersUnlessTheFilterIsKept)
{
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    from_router(*r2, test_frame(0x0360, 3));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(r2->quiet());  // dropped before it could be acknowledged
    lowstate_set_connect_state(0, 1, 0);
    lowstate_set_connect_state(1, 1, test_net_router_ip(1));
    from_router(*r2, test_frame(0x0361, 3));
    EXPECT_EQ(delivered.size(), 1u);
    lowstate_set_connect_state(0, 1, 0);
    from_router(*r2, test_frame(0x0362, 0));
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(AckLayer, DroppingTheConnectionStopsTheRetransmissionTimer)
{
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    fake_host_tick(2);
    EXPECT_EQ(r1->drain(20).size(), 1u);  // the first message's repeat, after a second
    lowstate_set_connect_state(0, 1, 0);
    ASSERT_EQ(send_acked(test_net_router_ip(1), 0x0103), 2);
    const Bytes second = next_at(*r1);
    // The new message keeps its own schedule, from the time-out the repeat
    // doubled to two seconds, doubling on (each wait a fine tick longer than
    // the time-out), failure when the last of its tries is overdue; the
    // first message's timer adds nothing.
    std::vector<int> expected;
    int wait_ms = 2000;
    int at = 0;
    for (int repeat = 1; repeat < LOWSTATE_TRIES; repeat++) {
        at += wait_ms / UDP_FINE_TICK_MS + 1;
        expected.push_back(at);
        wait_ms = std::min(2 * wait_ms, LOWSTATE_GIVE_UP_MS);
    }
    const int give_up_at = at + wait_ms / UDP_FINE_TICK_MS + 1;
    std::vector<int> repeats;
    for (int fine = 1; fine <= give_up_at; fine++) {
        fake_host_fine_tick(1);
        if (fine % UDP_FINE_PER_TICK == 0)
            fake_host_tick_callback()();
        for (const TestDatagram& d : r1->drain(20)) {
            EXPECT_EQ(d.bytes, second);
            repeats.push_back(fine);
        }
        ASSERT_EQ(errors.size(), fine < give_up_at ? 0u : 1u) << "fine tick " << fine;
    }
    EXPECT_EQ(repeats, expected);
}

int other_timer_fired = 0;
void other_timer()
{
    other_timer_fired++;
}

TEST_F(AckLayer, AFiredRetransmissionTimerCannotCancelTheTimerThatTakesItsSlot)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    fake_host_tick(60);
    ASSERT_EQ(errors, std::vector<int>{LOWSTATE_NO_ACK});
    other_timer_fired = 0;
    int slot = udp_start_fine_timer(other_timer, 1);
    ASSERT_NE(slot, UDP_NO_TIMER);
    lowstate_set_connect_state(0, 1, 0);  // what the engine's error path does
    fake_host_fine_tick(3);
    EXPECT_EQ(other_timer_fired, 1);
}

TEST_F(AckLayer, NoFreeTimerRefusesTheSendAsBusyAndSendsNothing)
{
    std::vector<int> slots;
    for (int i = 0; i < UDP_FINE_SLOTS; i++)
        slots.push_back(udp_start_fine_timer(other_timer, 100));
    ASSERT_EQ(slots.back(), UDP_FINE_SLOTS - 1);
    EXPECT_EQ(send_acked(test_net_router_ip(1)), -1);
    EXPECT_EQ(errors, std::vector<int>{LOWSTATE_BUSY});
    EXPECT_TRUE(r1->quiet());
    udp_stop_fine_timer(slots[3]);
    EXPECT_EQ(send_acked(test_net_router_ip(1)), 1);  // the refused one took no number
    EXPECT_EQ(test_frame_sequence(next_at(*r1)), seq(1));
    for (int s : slots)
        udp_stop_fine_timer(s);
}

TEST_F(AckLayer, FailedSendReportsItsErrnoAndLeavesTheLayerIdle)
{
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(send_acked(UNREACHABLE), -1);
    EXPECT_EQ(errors, std::vector<int>{ENETUNREACH});
    fake_host_tick(12);
    EXPECT_EQ(errors.size(), 1u);                     // nothing left to time out
    EXPECT_EQ(send_acked(test_net_router_ip(1)), 3);  // the number stays used
    EXPECT_EQ(lowstate_send(UNREACHABLE, 0x0104, nullptr, 0, 0, nullptr), -1);
    EXPECT_EQ(errors, (std::vector<int>{ENETUNREACH, ENETUNREACH}));
}

// The answer came, its acknowledgement did not: the message arrived, so it
// is neither repeated nor given up, and the next message may go at once.
TEST_F(AckLayer, AnAnsweredMessageIsNoLongerAwaited)
{
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    int counter = send_acked(test_net_router_ip(1));
    ASSERT_EQ(counter, 1);
    next_at(*r1);
    lowstate_answered(seq(counter));
    fake_host_tick(12);
    EXPECT_TRUE(r1->quiet());
    EXPECT_TRUE(errors.empty());
    // Its acknowledgement, late, finds nothing awaited.
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_TRUE(acked.empty());
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(send_acked(test_net_router_ip(1)), 2);
    EXPECT_TRUE(errors.empty());
}

// An answer to an earlier message, or one while nothing is awaited, changes nothing.
TEST_F(AckLayer, AnAnswerToAnotherMessageChangesNothing)
{
    lowstate_answered(seq(1));  // idle
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r1, test_frame_ack(seq(1)));
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 2);
    const Bytes second = next_at(*r1);
    for (int stale : {int(seq(1)), 0, -1})
        lowstate_answered(stale);
    fake_host_tick(4);
    EXPECT_EQ(next_at(*r1), second);  // still repeated
    EXPECT_EQ(send_acked(test_net_router_ip(1)), -1);
    EXPECT_EQ(errors, std::vector<int>{LOWSTATE_BUSY});
    from_router(*r1, test_frame_ack(seq(2)));
    EXPECT_EQ(acked.size(), 2u);
}

void send_next_from_ack(uint32_t sender, uint16_t, uint16_t, const uint8_t*, int)
{
    chained_ack = nullptr;
    EXPECT_GT(lowstate_send(sender, 0x0105, nullptr, 0, 1, on_ack), 0);
}

TEST_F(AckLayer, AcknowledgementCallbackMayStartTheNextAcknowledgedSend)
{
    chained_ack = send_next_from_ack;
    ASSERT_EQ(send_acked(test_net_router_ip(1)), 1);
    next_at(*r1);
    from_router(*r1, test_frame_ack(seq(1)));
    EXPECT_EQ(next_at(*r1), test_frame(0x0105, seq(2)));
    EXPECT_TRUE(errors.empty());
}

}  // namespace

// While the layer talks to one router, numbered datagrams from anyone else
// draw no acknowledgement: a flood of them cannot crowd out the router's
// sends. Before it talks to anyone, every sender is acknowledged.
TEST(AckLayerPartner, OnlyTheRouterTalkedToIsAcknowledged)
{
    fake_host_reset();
    fake_udp_reset();
    myutil_set_config(TEST_NET_WORKSTATION_IP, TEST_NET_NETMASK, 0);
    ASSERT_EQ(lowstate_init(TEST_NET_PORT, on_receive, on_error), 0);
    FakeUdpPeer r1(test_net_router_ip(1));
    FakeUdpPeer stranger(test_net_router_ip(2));
    auto from = [](FakeUdpPeer& p, uint16_t seq) {
        ASSERT_TRUE(p.send_to(TEST_NET_WORKSTATION_IP, test_frame(0x0301, seq, {})));
        fake_host_pump(0);
    };
    from(stranger, 3);
    EXPECT_EQ(stranger.drain().size(), 1u);
    ASSERT_GT(lowstate_send(test_net_router_ip(1), 0x0102, nullptr, 0, 1, nullptr), 0);
    r1.drain();
    from(stranger, 4);
    EXPECT_TRUE(stranger.quiet()) << "awaiting the router's acknowledgement";
    from(r1, 5);
    EXPECT_EQ(r1.drain().size(), 1u);
    lowstate_set_connect_state(1, 0, test_net_router_ip(1));
    from(r1, 6);
    EXPECT_EQ(r1.drain().size(), 1u);
    lowstate_set_connect_state(0, 1, 0);
    from(stranger, 7);
    EXPECT_EQ(stranger.drain().size(), 1u) << "no one talked to any more";
    myutil_set_config(0, 0, 1);
}
