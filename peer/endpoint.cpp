/*
 * Wraps one IPv4 UDP socket. open() binds it on ENDPOINT_PORT at every address with packet info
 * on. receive() drains datagrams one at a time with the address and interface each was sent to.
 * send() chooses the source address per datagram through an IP_PKTINFO control message. open()
 * must succeed before the other calls.
 */
#include "endpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Endpoint::~Endpoint()
{
    // fd_ stays -1 when open() was never called or failed.
    if (fd_ >= 0)
        close(fd_);
}

bool Endpoint::open(std::string* why)
{
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        *why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int on = 1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(ENDPOINT_PORT);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    // The first failing call sets errno for the message; closing and resetting fd_ keeps the
    // destructor from closing it again.
    if (setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        *why = "port " + std::to_string(ENDPOINT_PORT) + ": " + std::strerror(errno);
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool Endpoint::allow_any_source(std::string* why)
{
    int on = 1;
    if (setsockopt(fd_, IPPROTO_IP, IP_TRANSPARENT, &on, sizeof on) == 0)
        return true;
    *why = std::string("sending from foreign addresses: ") + std::strerror(errno);
    return false;
}

bool Endpoint::receive(EndpointDatagram* d)
{
    uint8_t buf[WIRE_MAX_DATAGRAM];
    // Room for the ancillary data, aligned as cmsghdr requires.
    alignas(cmsghdr) char control[256];
    sockaddr_in from{};
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_DONTWAIT makes an empty queue return -1 at once, so the caller can loop until it is
    // drained.
    ssize_t n = recvmsg(fd_, &msg, MSG_DONTWAIT);
    if (n < 0)
        return false;
    d->from = ntohl(from.sin_addr.s_addr);
    d->port = ntohs(from.sin_port);
    // to and ifindex stay 0 when no packet info came with the datagram.
    d->to = 0;
    d->ifindex = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            // memcpy is used because CMSG_DATA need not be aligned for in_pktinfo.
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            d->to = ntohl(info.ipi_addr.s_addr);
            d->ifindex = info.ipi_ifindex;
        }
    }
    d->bytes.assign(buf, buf + n);
    return true;
}

int Endpoint::send(uint32_t from, uint32_t to, const Bytes& bytes)
{
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(ENDPOINT_PORT);
    dst.sin_addr.s_addr = htonl(to);
    // Sized and zeroed for exactly one in_pktinfo message.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec iov{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    msghdr msg{};
    msg.msg_name = &dst;
    msg.msg_namelen = sizeof dst;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // ipi_spec_dst picks the source address; ipi_ifindex left at 0 lets routing choose the
    // interface.
    info.ipi_spec_dst.s_addr = htonl(from);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    // errno is returned for the caller to print; 0 means sent.
    if (sendmsg(fd_, &msg, 0) < 0)
        return errno;
    return 0;
}
