#include "platform/core/Ipv4Address.h"

#include "support/CoreTestMain.h"

#include <QRandomGenerator>

#include <cstring>

// The two readers of an IPv4 address, the system's and the portable one, on a table of the
// forms the settings' four octet boxes can make, and on many texts made at random: each gives
// the address expected (in network byte order) or none, and both always give the same.
namespace {

// The address a.b.c.d in network byte order, as the echo socket takes it.
std::uint32_t dotted(int a, int b, int c, int d)
{
    const uchar bytes[4]{uchar(a), uchar(b), uchar(c), uchar(d)};
    std::uint32_t address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

using Address = std::optional<std::uint32_t>;

} // namespace

Q_DECLARE_METATYPE(Address)

class TestIpv4Address : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Address>("address");
        const Address none;
        QTest::newRow("four parts") << QByteArray("10.0.0.2") << Address(dotted(10, 0, 0, 2));
        QTest::newRow("loopback") << QByteArray("127.0.0.1") << Address(dotted(127, 0, 0, 1));
        QTest::newRow("zeros") << QByteArray("0.0.0.0") << Address(dotted(0, 0, 0, 0));
        QTest::newRow("all ones") << QByteArray("255.255.255.255") << Address(dotted(255, 255, 255, 255));
        QTest::newRow("two parts") << QByteArray("127.1") << Address(dotted(127, 0, 0, 1));
        QTest::newRow("three parts") << QByteArray("10.1.258") << Address(dotted(10, 1, 1, 2));
        QTest::newRow("one number") << QByteArray("2130706433") << Address(dotted(127, 0, 0, 1));
        QTest::newRow("largest number") << QByteArray("4294967295") << Address(dotted(255, 255, 255, 255));
        QTest::newRow("hexadecimal part") << QByteArray("0x7f.0.0.1") << Address(dotted(127, 0, 0, 1));
        QTest::newRow("hexadecimal, capital X") << QByteArray("0X7F.0.0.0xA") << Address(dotted(127, 0, 0, 10));
        QTest::newRow("hexadecimal number") << QByteArray("0x7f000001") << Address(dotted(127, 0, 0, 1));
        QTest::newRow("octal part") << QByteArray("0177.0.0.01") << Address(dotted(127, 0, 0, 1));
        QTest::newRow("octal zero") << QByteArray("00.00.00.00") << Address(dotted(0, 0, 0, 0));
        QTest::newRow("leading zeros make octal") << QByteArray("10.0.0.010") << Address(dotted(10, 0, 0, 8));
        QTest::newRow("text after a space") << QByteArray("10.0.0.2 junk") << Address(dotted(10, 0, 0, 2));
        QTest::newRow("text after a tab") << QByteArray("10.0.0.2\tx") << Address(dotted(10, 0, 0, 2));
        QTest::newRow("a line break after it") << QByteArray("10.0.0.2\r\n") << Address(dotted(10, 0, 0, 2));
        QTest::newRow("the empty settings' three dots") << QByteArray("...") << none;
        QTest::newRow("empty") << QByteArray() << none;
        QTest::newRow("a letter") << QByteArray("127.0.0.5O") << none;
        QTest::newRow("a part above 255") << QByteArray("127.0.0.256") << none;
        QTest::newRow("a first part above 255") << QByteArray("256.0.0.1") << none;
        QTest::newRow("two parts, last too large") << QByteArray("1.16777216") << none;
        QTest::newRow("three parts, last too large") << QByteArray("1.2.65536") << none;
        QTest::newRow("a number above 32 bits") << QByteArray("4294967296") << none;
        QTest::newRow("a huge number") << QByteArray("99999999999999999999999") << none;
        QTest::newRow("five parts") << QByteArray("127.0.0.50.1") << none;
        QTest::newRow("a trailing dot") << QByteArray("127.0.0.50.") << none;
        QTest::newRow("two dots") << QByteArray("127..0.1") << none;
        QTest::newRow("a leading dot") << QByteArray(".1.2.3") << none;
        QTest::newRow("a leading space") << QByteArray(" 127.0.0.50") << none;
        QTest::newRow("a space inside") << QByteArray("127. 0.0.1") << none;
        QTest::newRow("a sign") << QByteArray("+127.0.0.1") << none;
        QTest::newRow("a sign inside") << QByteArray("127.-0.0.1") << none;
        QTest::newRow("8 in an octal part") << QByteArray("08.0.0.1") << none;
        QTest::newRow("0x without digits") << QByteArray("0x.0.0.1") << none;
        QTest::newRow("a hex letter outside hexadecimal") << QByteArray("1a.0.0.1") << none;
        QTest::newRow("a zero byte") << QByteArray("127.0.0.1\0", 10) << none;
        QTest::newRow("a zero byte after a space") << QByteArray("127.0.0.1 \0", 11) << none;
        QTest::newRow("a byte of the code page") << QByteArray("127.0.0.5\xa0") << none;
    }
    void table()
    {
        QFETCH(QByteArray, text);
        QTEST(Ipv4Address::parse(text), "address");
        QTEST(Ipv4Address::parsePortable(text), "address");
    }

    void bothReadersAgree()
    {
        // Texts of the characters that matter to the rules, of every length up to 14.
        const QByteArray alphabet("0123456789.xXaAfFgG \t+-");
        QRandomGenerator generator(20240515);
        int addresses = 0;
        for (int i = 0; i < 200000; ++i) {
            QByteArray text;
            const int length = int(generator.bounded(15));
            for (int k = 0; k < length; ++k)
                text += alphabet.at(qsizetype(generator.bounded(int(alphabet.size()))));
            const Address system = Ipv4Address::parse(text);
            QVERIFY2(system == Ipv4Address::parsePortable(text), text.constData());
            addresses += system.has_value();
        }
        QVERIFY(addresses > 1000); // the texts reached the accepting paths too
    }
};

VR_CORE_TEST_MAIN(TestIpv4Address)
#include "test_ipv4_address.moc"
