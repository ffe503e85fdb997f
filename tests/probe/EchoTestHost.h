#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <thread>

// A host at 127.0.0.50 inside a private network namespace whose kernel ignores echoes: it
// answers the first echo request sent to it, from a raw socket of its own, the way the test
// asks (rightly, with other data, with the wrong identifier, too late, ...). Needs CAP_NET_RAW
// in the namespace. It gives up three seconds after it was made if no request comes.
class EchoTestHost {
public:
    static constexpr const char* kAddress = "127.0.0.50";

    enum class Answer {
        Echo, OtherData, LongData, WrongSequence, WrongIdentifier, OtherAddress, BadChecksum,
        TooLate, StraysThenEcho,
    };
    // What OtherData answers.
    static constexpr const char* kOtherData = "Xbox, I Am Not Here!";

    explicit EchoTestHost(Answer answer);
    ~EchoTestHost();
    EchoTestHost(const EchoTestHost&) = delete;
    EchoTestHost& operator=(const EchoTestHost&) = delete;

    bool listening() const { return m_listen >= 0; }
    bool sawRequest() const { return m_sawRequest; }

private:
    struct Request {
        std::uint32_t from; // network byte order, as are the two fields below
        std::uint16_t identifier;
        std::uint16_t sequence;
        QByteArray data;
    };

    void serve();
    void answer(const Request& request);
    static void reply(const char* from, const Request& to, const QByteArray& data, bool badChecksum = false);

    Answer m_answer;
    int m_listen = -1;
    std::atomic<bool> m_sawRequest{false};
    std::thread m_thread;
};
