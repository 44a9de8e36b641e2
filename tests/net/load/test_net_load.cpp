// Load: 8 client programs each broadcast 1,000 texts through one host program; every
// client must receive all 7,000 texts of the others, each sender's in order. The
// figures go to standard output; speed never fails the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/net/net_test_support.h"

namespace {

using net_test::Probe;

constexpr int kClients = 8;
constexpr int kMessages = 1000;

TEST(NetLoad, EightClientsExchangeTheirTextsWithNothingLostOrReordered) {
    const std::string port = std::to_string(net_test::FreePort());
    Probe host;
    ASSERT_EQ(host.Call("host " + port), "1");
    std::vector<std::unique_ptr<Probe>> clients;
    std::vector<std::string> ids;
    // The clients join and register side by side.
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Probe>());
        clients.back()->Send("join 127.0.0.1 " + port + "\n");
    }
    for (auto& c : clients) ASSERT_EQ(c->Answer(), "1");
    for (int i = 0; i < kClients; ++i) clients[i]->Send("register client" + std::to_string(i) + "\n");
    for (auto& c : clients) {
        ids.push_back(c->Answer());
        ASSERT_GT(std::atoi(ids.back().c_str()), 100);
    }
    EXPECT_EQ(clients[0]->Call("count"), std::to_string(kClients));

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kClients; ++i) clients[i]->Send("load " + ids[i] + " " + std::to_string(kMessages) + "\n");
    for (int i = 0; i < kClients; ++i) EXPECT_EQ(clients[i]->Answer(), "sent " + std::to_string(kMessages));
    const int expected = (kClients - 1) * kMessages;
    for (int i = 0; i < kClients; ++i) clients[i]->Send("drain " + ids[i] + " " + std::to_string(expected) + " 60000\n");
    for (int i = 0; i < kClients; ++i) EXPECT_EQ(clients[i]->Answer(70000), "ok " + std::to_string(expected)) << ids[i];
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::string memory = host.Call("memory");  // peak and current resident kB
    std::printf("net load: %d clients x %d texts in %.2f s: %.0f texts/s sent, %.0f deliveries/s; "
                "host resident memory peak/now kB: %s\n",
                kClients, kMessages, seconds, kClients * kMessages / seconds, kClients * expected / seconds,
                memory.c_str());
    for (auto& c : clients) EXPECT_EQ(c->Call("shutdown"), "ok");
    EXPECT_EQ(host.Call("count"), "0");
}

}  // namespace
