// Socket groups of the socket layer: sets of sockets polled together for reading.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "net/socket_layer.h"
#include "net/socket_table.h"

namespace corvane::nl {

namespace {

struct GroupTable {
    std::mutex lock;
    std::map<Group, std::vector<Socket>> groups;
    Group next = 0;
};

GroupTable& Groups() {
    static GroupTable table;
    return table;
}

}  // namespace

void detail::ClearGroups() {
    std::lock_guard<std::mutex> guard(Groups().lock);
    Groups().groups.clear();
}

Group GroupCreate() {
    std::lock_guard<std::mutex> guard(Groups().lock);
    const Group g = Groups().next;
    Groups().next = Groups().next == INT32_MAX ? 0 : Groups().next + 1;
    Groups().groups[g];
    return g;
}

bool GroupDestroy(Group group) {
    std::lock_guard<std::mutex> guard(Groups().lock);
    if (Groups().groups.erase(group) == 0) {
        detail::SetError(Error::InvalidGroup);
        return false;
    }
    return true;
}

bool GroupAddSocket(Group group, Socket socket) {
    if (!detail::Find(socket)) return false;
    std::lock_guard<std::mutex> guard(Groups().lock);
    auto it = Groups().groups.find(group);
    if (it == Groups().groups.end()) {
        detail::SetError(Error::InvalidGroup);
        return false;
    }
    if (std::find(it->second.begin(), it->second.end(), socket) != it->second.end()) return true;
    if (static_cast<int>(it->second.size()) >= kGroupCapacity) {
        detail::SetError(Error::GroupFull);
        return false;
    }
    it->second.push_back(socket);
    return true;
}

bool GroupDeleteSocket(Group group, Socket socket) {
    std::lock_guard<std::mutex> guard(Groups().lock);
    auto it = Groups().groups.find(group);
    if (it == Groups().groups.end()) {
        detail::SetError(Error::InvalidGroup);
        return false;
    }
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), socket), members.end());
    return true;
}

std::int32_t PollGroupRead(Group group, Socket* ready, std::int32_t max, int timeoutMs) {
    std::vector<Socket> members;
    {
        std::lock_guard<std::mutex> guard(Groups().lock);
        auto it = Groups().groups.find(group);
        if (it == Groups().groups.end()) {
            detail::SetError(Error::InvalidGroup);
            return -1;
        }
        members = it->second;
    }
    if (max <= 0 || !ready) return 0;

    // Packets already taken off the system count as readable without asking it.
    std::int32_t count = 0;
    std::vector<pollfd> waiting;
    std::vector<Socket> waitingSockets;
    for (Socket s : members) {
        detail::RecordPtr record = detail::Find(s);
        if (!record) continue;
        bool answers;
        {
            std::lock_guard<std::mutex> guard(record->readLock);
            answers = record->ReadWouldAnswer();
        }
        if (answers) {
            if (count < max) ready[count++] = s;
        } else {
            waiting.push_back(pollfd{record->fd, POLLIN, 0});
            waitingSockets.push_back(s);
        }
    }
    if (waiting.empty() || count >= max) return count;
    int n;
    do {
        n = ::poll(waiting.data(), waiting.size(), count > 0 ? 0 : timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        detail::SetError(Error::SystemError);
        return count > 0 ? count : -1;
    }
    for (std::size_t i = 0; i < waiting.size() && count < max; ++i)
        if (waiting[i].revents & (POLLIN | POLLHUP | POLLERR)) ready[count++] = waitingSockets[i];
    return count;
}

}  // namespace corvane::nl
