// Socket groups of the socket layer: sets of sockets polled together for reading.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "net/socket_layer.h"
#include "net/socket_table.h"

namespace corvane::nl {

namespace {

struct GroupRecord {
    std::vector<Socket> members;  // in the order they were added
    // Where the next poll starts looking: just after the last socket a full list took.
    // So sockets that always have something to read cannot keep the others off the
    // list: every readable socket is listed within ceil(readable / max) polls.
    std::size_t start = 0;
};

struct GroupTable {
    std::mutex lock;
    std::map<Group, GroupRecord> groups;
    Group next = 0;
};

GroupTable& Groups() {
    static GroupTable table;
    return table;
}

// A copy of the group's members and where its next poll starts; false (InvalidGroup)
// when there is no such group.
bool CopyMembers(Group group, std::vector<Socket>& members, std::size_t& start) {
    std::lock_guard<std::mutex> guard(Groups().lock);
    auto it = Groups().groups.find(group);
    if (it == Groups().groups.end()) {
        detail::SetError(Error::InvalidGroup);
        return false;
    }
    members = it->second.members;
    start = it->second.start;
    return true;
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
    auto& members = it->second.members;
    if (std::find(members.begin(), members.end(), socket) != members.end()) return true;
    if (static_cast<int>(members.size()) >= kGroupCapacity) {
        detail::SetError(Error::GroupFull);
        return false;
    }
    members.push_back(socket);
    return true;
}

bool GroupDeleteSocket(Group group, Socket socket) {
    std::lock_guard<std::mutex> guard(Groups().lock);
    auto it = Groups().groups.find(group);
    if (it == Groups().groups.end()) {
        detail::SetError(Error::InvalidGroup);
        return false;
    }
    GroupRecord& g = it->second;
    const auto at = std::find(g.members.begin(), g.members.end(), socket);
    if (at == g.members.end()) return true;
    // The sockets after it move up one place: the next poll still starts at the same one.
    if (static_cast<std::size_t>(at - g.members.begin()) < g.start) --g.start;
    g.members.erase(at);
    return true;
}

std::int32_t PollGroupRead(Group group, Socket* ready, std::int32_t max, int timeoutMs) {
    std::vector<Socket> members;
    std::size_t start = 0;
    if (!CopyMembers(group, members, start)) return -1;
    if (max <= 0 || !ready) return 0;

    // Packets already taken off the system count as readable without asking it.
    std::vector<char> readable(members.size(), 0);
    bool anyReadable = false;
    std::vector<pollfd> waiting;
    std::vector<std::size_t> waitingAt;
    for (std::size_t i = 0; i < members.size(); ++i) {
        detail::RecordPtr record = detail::Find(members[i]);
        if (!record) continue;
        bool answers;
        {
            std::lock_guard<std::mutex> guard(record->readLock);
            answers = record->ReadWouldAnswer();
        }
        if (answers) {
            readable[i] = 1;
            anyReadable = true;
        } else {
            waiting.push_back(pollfd{record->fd, POLLIN, 0});
            waitingAt.push_back(i);
        }
    }
    if (!waiting.empty()) {
        int n;
        do {
            n = ::poll(waiting.data(), waiting.size(), anyReadable ? 0 : timeoutMs);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            detail::SetError(Error::SystemError);
            if (!anyReadable) return -1;
        } else {
            for (std::size_t w = 0; w < waiting.size(); ++w)
                if (waiting[w].revents & (POLLIN | POLLHUP | POLLERR)) readable[waitingAt[w]] = 1;
        }
    }

    // The list is filled in turn, from where the last full one stopped.
    std::int32_t count = 0;
    const std::size_t size = members.size();
    for (std::size_t k = 0; k < size && count < max; ++k) {
        const std::size_t i = (start + k) % size;
        if (!readable[i]) continue;
        ready[count++] = members[i];
        if (count == max) {
            std::lock_guard<std::mutex> guard(Groups().lock);
            auto it = Groups().groups.find(group);
            if (it != Groups().groups.end() && it->second.members == members) it->second.start = (i + 1) % size;
        }
    }
    return count;
}

void GroupFlushWrites(Group group) {
    std::vector<Socket> members;
    std::size_t start = 0;
    if (!CopyMembers(group, members, start)) return;
    for (Socket s : members) FlushWrites(s);
}

}  // namespace corvane::nl
