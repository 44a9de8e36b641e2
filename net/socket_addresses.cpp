// IPv4 addresses of the socket layer: the two ends of a socket, name look-up, the
// machine's own addresses and their text form.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "net/socket_layer.h"
#include "net/socket_table.h"

namespace corvane::nl {

// Fills `address` from the socket's bound end via getsockname, converting ip and port from network
// to host order; false when the handle is unknown or the system call fails (SystemError).
bool GetLocalAddr(Socket socket, Address& address) {
    detail::RecordPtr record = detail::Find(socket);
    if (!record) return false;
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(record->fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        detail::SetError(Error::SystemError);
        return false;
    }
    address.ip = ntohl(local.sin_addr.s_addr);
    // Bound to every interface: this machine is reachable through loopback.
    if (address.ip == INADDR_ANY) address.ip = INADDR_LOOPBACK;
    address.port = ntohs(local.sin_port);
    address.valid = true;
    return true;
}

bool GetRemoteAddr(Socket socket, Address& address) {
    detail::RecordPtr record = detail::Find(socket);
    if (!record) return false;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    // A socket that is not connected makes getpeername fail, and a peer outside IPv4 is refused
    // the same way, both as SystemError.
    if (::getpeername(record->fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) {
        detail::SetError(Error::SystemError);
        return false;
    }
    address.ip = ntohl(peer.sin_addr.s_addr);
    address.port = ntohs(peer.sin_port);
    address.valid = true;
    return true;
}

// Starts from an empty Address, so on success only ip and valid are set and the port stays 0 until
// SetAddrPort gives one.
bool GetAddrFromName(const char* name, Address& address) {
    address = Address{};
    if (!name || !*name) {
        detail::SetError(Error::BadAddress);
        return false;
    }
    in_addr numeric{};
    if (::inet_pton(AF_INET, name, &numeric) == 1) {
        address.ip = ntohl(numeric.s_addr);
        address.valid = true;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
        detail::SetError(Error::BadAddress);
        return false;
    }
    // Only the first IPv4 result is used, even when the name resolves to several addresses.
    address.ip = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    address.valid = true;
    ::freeaddrinfo(found);
    return true;
}

// An address from a failed look-up keeps valid false, so it cannot gain a port here.
bool SetAddrPort(Address& address, std::uint16_t port) {
    if (!address.valid) {
        detail::SetError(Error::BadAddress);
        return false;
    }
    address.port = port;
    return true;
}

// Collects the up IPv4 interfaces, sorting loopback ones apart; an empty vector means the list
// could not be read.
std::vector<Address> GetAllLocalAddr() {
    std::vector<Address> outside;
    std::vector<Address> loopback;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        detail::SetError(Error::SystemError);
        return {};
    }
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        Address a;
        a.ip = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        a.valid = true;
        ((i->ifa_flags & IFF_LOOPBACK) ? loopback : outside).push_back(a);
    }
    ::freeifaddrs(list);
    // Loopback addresses are returned only when the machine has no other up IPv4 interface.
    return outside.empty() ? loopback : outside;
}

std::string AddrToString(const Address& address) {
    char text[32];
    const std::uint32_t ip = address.ip;
    if (address.port != 0)
        std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF,
                      unsigned{address.port});
    else
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return text;
}

}  // namespace corvane::nl
