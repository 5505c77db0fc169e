#pragma once

// A Modbus TCP device for tests that breaks the protocol on purpose: it
// listens on 127.0.0.1 at a free port, holds registers whose value is
// 100 + address (both read functions), and answers every read request in
// the way its behaviour says.

#include "modbusreplies.h"

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace trellim::test {

class RawModbusServer {
public:
    enum class Behaviour {
        Honest,
        LengthTooLong, // length field 2 above the frame that follows
        LengthZero,
        LengthFFFF,
        HeaderOnly,         // the 7 header bytes, then silence
        AllButLastByte,     // the frame without its last byte, then silence
        Trickle,            // the honest reply, one byte every 100 ms
        CloseAfterHeader,   // the header, then the connection is closed
        ReplyTwice,         // every reply twice in one write
        StaleReplyFirst,    // before each reply, the previous one again
        WrongUnit,          // unit 7
        WrongProtocol,      // protocol identifier 1
        WrongFunction,      // function 4 to a read of 3, 3 to a read of 4
        MoreWordsThanAsked, // one register more, with length and count to match
        ByteCountWrong,     // byte count 2 above what the length holds
        NoWords,            // byte count 0
        OneWordPerRead,     // only the first register asked for
        Exception02,
        ExceptionFF,
        ExceptionLengthWrong, // exception with a length of 4 and a spare byte
        Silent,
        // The honest reply, then the connection is closed; the close comes
        // only after the client's next request went out, unanswered: the
        // client sees it as soon as it asks on that connection again.
        CloseAfterEachReply,
        CloseOnRequest, // every request is met by closing the connection
    };

    explicit RawModbusServer(Behaviour behaviour) : behaviour_(behaviour)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    pending_.remove(socket);
                    previous_.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    quint16 Port() const { return server_.serverPort(); }
    bool Listening() const { return server_.isListening(); }

    int connections = 0;

private:
    QByteArray Reply(const QByteArray& request)
    {
        const QByteArray transaction = request.left(2);
        const int unit = static_cast<quint8>(request.at(6));
        const int function = static_cast<quint8>(request.at(7));
        const int address = WordAt(request, 8);
        const int count = WordAt(request, 10);
        const QByteArray honest = HonestReply(request, transaction);
        const QByteArray exception(1, static_cast<char>(function | 0x80));

        switch (behaviour_) {
        case Behaviour::Honest:
        case Behaviour::CloseAfterEachReply:
        case Behaviour::Trickle:
        case Behaviour::ReplyTwice:
        case Behaviour::StaleReplyFirst:
            return honest;
        case Behaviour::LengthTooLong:
            return Frame(transaction, 0, unit, Registers(function, address, count), 2);
        case Behaviour::LengthZero:
            return transaction + Word(0) + Word(0) + honest.mid(6);
        case Behaviour::LengthFFFF:
            return transaction + Word(0) + Word(0xFFFF) + honest.mid(6);
        case Behaviour::HeaderOnly:
        case Behaviour::CloseAfterHeader:
            return honest.left(7);
        case Behaviour::AllButLastByte:
            return honest.chopped(1);
        case Behaviour::WrongUnit:
            return Frame(transaction, 0, 7, Registers(function, address, count));
        case Behaviour::WrongProtocol:
            return Frame(transaction, 1, unit, Registers(function, address, count));
        case Behaviour::WrongFunction:
            return Frame(transaction, 0, unit, Registers(function ^ 7, address, count));
        case Behaviour::MoreWordsThanAsked:
            return Frame(transaction, 0, unit, Registers(function, address, count + 1));
        case Behaviour::ByteCountWrong: {
            QByteArray pdu = Registers(function, address, count);
            pdu[1] = static_cast<char>(pdu.at(1) + 2);
            return Frame(transaction, 0, unit, pdu);
        }
        case Behaviour::NoWords:
            return Frame(transaction, 0, unit, Registers(function, address, 0));
        case Behaviour::OneWordPerRead:
            return Frame(transaction, 0, unit, Registers(function, address, 1));
        case Behaviour::Exception02:
            return Frame(transaction, 0, unit, exception + '\x02');
        case Behaviour::ExceptionFF:
            return Frame(transaction, 0, unit, exception + '\xFF');
        case Behaviour::ExceptionLengthWrong:
            return Frame(transaction, 0, unit, exception + '\x02' + '\x00');
        case Behaviour::Silent:
        case Behaviour::CloseOnRequest:
            break;
        }
        return {};
    }

    void Serve(QTcpSocket* socket)
    {
        QByteArray& pending = pending_[socket];
        pending += socket->readAll();
        while (pending.size() >= 12) {
            const QByteArray request = pending.left(12);
            pending.remove(0, 12);
            const QByteArray reply = Reply(request);
            QByteArray& previous = previous_[socket];
            switch (behaviour_) {
            case Behaviour::ReplyTwice:
                socket->write(reply + reply);
                break;
            case Behaviour::StaleReplyFirst:
                socket->write(previous + reply);
                break;
            case Behaviour::CloseAfterHeader:
                socket->write(reply);
                socket->disconnectFromHost();
                return;
            case Behaviour::CloseOnRequest:
                socket->disconnectFromHost();
                return;
            case Behaviour::CloseAfterEachReply:
                if (socket->property("replied").toBool()) {
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(reply);
                socket->setProperty("replied", true);
                break;
            case Behaviour::Trickle:
                Trickle(socket, reply);
                break;
            default:
                socket->write(reply);
                break;
            }
            previous = reply;
        }
    }

    static void Trickle(QTcpSocket* socket, const QByteArray& reply)
    {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, reply, sent] {
            socket->write(reply.mid((*sent)++, 1));
            if (*sent == reply.size())
                timer->deleteLater();
        });
        socket->write(reply.left(1));
        ++*sent;
        timer->start(100);
    }

    Behaviour behaviour_;
    QHash<QTcpSocket*, QByteArray> pending_;  // request bytes not served yet
    QHash<QTcpSocket*, QByteArray> previous_; // the last reply sent
    // Last: its connections, closing as it goes, still use the members above.
    QTcpServer server_;
};

} // namespace trellim::test
