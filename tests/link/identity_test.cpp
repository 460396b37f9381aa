/*
 * Checks the code that turns a device's identity text into a type code, and the QVX readers that
 * fetch identity, software number and version over the serial link. The first tests feed plain
 * strings to the conversion functions. The later ones run whole exchanges on a fake port, which
 * holds queued replies and records what was sent, so both the returned text and the query frames
 * can be compared. A fixture ties the link to that port, and port number, baud rate, frame format
 * and device address are set before the first query.
 */
#include "link/identity.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "link/qvx_link.h"
#include "support/fake_serial_port.h"
#include "support/link_fixture.h"

namespace varnex {
namespace {

// Matching is exact in case, spaces and length: "KELTIS" gives 2, while "Keltis" and " KELTIS"
// give 1. As 1 is also the code of the Dorvan entries, a result of 1 does not tell a known device
// from an unknown one.
TEST(DeviceTypeCodeFor, MapsWholeIdentityTextsAndDefaultsToOne) {
    struct Case {
        const char* identity;
        quint8 code;
    };
    const Case cases[] = {
        // Modbus identities.
        {"Dorvan-T8X-1", 1}, {"Keltis-T8X-1", 2}, {"Fenrow-T83-1", 3}, {"Fenrow-T8-1", 3},
        {"Galdon-T8-6", 4}, {"Galdon-T8-1", 4}, {"Keltor-T8X-1", 5}, {"Harvel-T8-1", 6},
        {"Jorrin-T8-1", 7}, {"Lusker-T8-1", 8}, {"Marnet-T8-1", 9}, {"Porvik-T8-1", 9},
        {"Rastel-T8-1", 10},
        // QVX short names.
        {"KELTIS", 2}, {"DORVAN", 1}, {"FENROW", 3}, {"GALDON", 4}, {"HARVEL", 6}, {"JORRIN", 7},
        {"KELTOR", 5}, {"LUSKER", 8}, {"MARNET", 9}, {"PORVIK", 9}, {"RASTEL", 10},
        // Anything not equal to a whole entry gives 1.
        {"Keltis-T8X-1 ", 1}, {" KELTIS", 1}, {"keltis-t8x-1", 1}, {"Keltis", 1}, {"porvik", 1},
        {"Rastel-T8", 1}, {"Rastel-T8-12", 1}, {"Zembra-T8-1", 1}, {"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        EXPECT_EQ(DeviceTypeCodeFor(QString::fromUtf8(c.identity)), c.code);
    }
}

TEST(MbSetDeviceTypeCode, SetsTheCodeOfTheIdentityAndNothingElse) {
    AppState state;
    // Differs from the identity passed next, so an accidental write to DeviceTypeString would
    // show.
    state.DeviceTypeString = QStringLiteral("DORVAN");
    MbSetDeviceTypeCode(state, QStringLiteral("Marnet-T8-1"));
    EXPECT_EQ(state.DeviceTypeCode, 9);
    EXPECT_EQ(state.DeviceTypeString, QStringLiteral("DORVAN"));
    // The code is 9 at this point, so reading 1 afterwards proves that an unknown identity
    // overwrites the old code instead of leaving it.
    MbSetDeviceTypeCode(state, QStringLiteral("unknown"));
    EXPECT_EQ(state.DeviceTypeCode, 1);
}

TEST(QvxSoftwareVersionFromReply, HundredthsWithTwoDecimalsAndAPoint) {
    struct Case {
        const char* reply;
        const char* version;
    };
    // The number behind "Sw" counts hundredths: 204 becomes 2.04 and 5 becomes 0.05. "Sw" may
    // stand later in the reply, and a reply without it or without a usable number gives "0.00".
    const Case cases[] = {
        {"Sw 204", "2.04"},
        {"Sw 123", "1.23"},
        {"Sw 5", "0.05"},
        {"Sw 0", "0.00"},
        {"Hw 3 Sw 1234  ", "12.34"},
        {"Sw204", "2.04"},
        {"Sw 123456", "1234.56"},  // no digit grouping
        {"Sw 12.5", "0.13"},       // a half goes away from zero
        {"Sw 28.5", "0.29"},       // also where 0.285 has no exact binary form
        {"Sw -28.5", "-0.29"},
        {"Sw -5", "-0.05"},
        {"Sw 1e999", "0.00"},  // an overflowing number never shows as "inf"
        {"Sw abc", "0.00"},
        {"sw 204", "0.00"},  // "Sw" is case-sensitive
        {"SW 204", "0.00"},
        {"204", "0.00"},
        {"", "0.00"},
        {"#TIMEOUT_ERROR#", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(QvxSoftwareVersionFromReply(QString::fromUtf8(c.reply)), QString::fromUtf8(c.version));
    }
}

TEST(QvxSoftwareVersionFromReply, UsesAPointUnderAGermanLocale) {
    // A default-constructed QLocale takes the current default. That default is process-wide, so it
    // is put back at the end; the checks between are EXPECT, which go on after a failure and still
    // reach the restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(QvxSoftwareVersionFromReply(QStringLiteral("Sw 204")), QStringLiteral("2.04"));
    EXPECT_EQ(QvxSoftwareVersionFromReply(QStringLiteral("Sw 123456")), QStringLiteral("1234.56"));
    QLocale::setDefault(saved);
}

// The two software readers on an open port: the query frames and what they make of replies.
TEST(QvxSoftwareReaders, SendTheirQueryAndReadThePayload) {
    test::FakeSerialPort port;
    test::LinkFixture fx(port);
    fx.state.ComPort = 1;
    fx.state.BaudRate = 9600;
    fx.state.FrameFormat = QStringLiteral(",e,7,1");
    QvxLinkSetAddress(fx.state, QStringLiteral("2"));
    // Two replies serve four queries, so the second pair of reads meets a silent device.
    port.replies = {QByteArray("!;002:D4711&aa\r\n"), QByteArray("!;002:Sw 204&bb\r\n")};

    QvxLinkOpenPort(fx.link);
    EXPECT_EQ(QvxReadSoftwareRegNr(fx.link), QStringLiteral("D4711"));
    EXPECT_EQ(QvxReadSoftwareVersion(fx.link), QStringLiteral("2.04"));
    // No reply: the register number passes the time-out code on, the version reads 0.
    EXPECT_EQ(QvxReadSoftwareRegNr(fx.link), QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_EQ(QvxReadSoftwareVersion(fx.link), QStringLiteral("0.00"));
    QvxLinkClosePort(fx.link);

    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(port.sent.size(), 4);
    EXPECT_EQ(port.sent[0], QByteArray(":;002:IDND?&zzG\r\n"));
    EXPECT_EQ(port.sent[1], QByteArray(":;002:IDNF?&zzE\r\n"));
    EXPECT_EQ(port.sent[2], QByteArray(":;002:IDND?&zzG\r\n"));
    EXPECT_EQ(port.sent[3], QByteArray(":;002:IDNF?&zzE\r\n"));
}

// The identity reader opens the port, always sends both queries, closes the port.
TEST(QvxReadIdentity, JoinsBothResultsAndSendsBothQueriesEvenAfterATimeOut) {
    struct Case {
        const char* name;
        QList<QByteArray> replies;  // empty entry = no reply
        const char* identity;
    };
    const Case cases[] = {
        {"both answer", {"!;002:POR&aa\r\n", "!;002:VIK&bb\r\n"}, "PORVIK"},
        {"first times out", {"", "!;002:VIK&bb\r\n"}, "#TIMEOUT_ERROR#VIK"},
        {"second times out", {"!;002:DORVAN&aa\r\n", ""}, "DORVAN#TIMEOUT_ERROR#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new port and fixture for each case, so openCount and sent start from nothing.
        test::FakeSerialPort port;
        test::LinkFixture fx(port);
        fx.state.ComPort = 1;
        fx.state.BaudRate = 9600;
        fx.state.FrameFormat = QStringLiteral(",e,7,1");
        QvxLinkSetAddress(fx.state, QStringLiteral("2"));
        port.replies = c.replies;

        EXPECT_EQ(QvxReadIdentity(fx.link), QString::fromUtf8(c.identity));
        EXPECT_FALSE(port.open);
        // One opening serves both queries.
        EXPECT_EQ(port.openCount, 1);
        ASSERT_EQ(port.sent.size(), 2);
        EXPECT_EQ(port.sent[0], QByteArray(":;002:IDNM?&dZt\r\n"));
        // Compares only the 12 characters up to and including "&"; what follows them is left open
        // here.
        EXPECT_EQ(port.sent[1].left(12), QByteArray(":;002:IDNV?&"));
    }
}

}  // namespace
}  // namespace varnex
