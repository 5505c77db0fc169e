#pragma once

// A Modbus TCP device for tests of requests kept in flight together: it
// listens on 127.0.0.1 at a free port, holds registers whose value is
// 100 + address (both read functions), and treats requests that arrive while
// others wait as its behaviour says. A request alone is always answered
// honestly.

#include "modbusreplies.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace trellim::test {

class PipelineServer {
public:
    enum class Behaviour {
        OutOfOrder,       // requests that came together are answered last first
        OneAtATime,       // serves one request at a time, dropping those that come while busy
        MixUp,            // with several waiting, the first is answered with a transaction nobody sent
        CloseWhenSeveral, // closes the connection when several requests wait
        Silent,           // never answers
    };

    explicit PipelineServer(Behaviour behaviour, int serviceMs = 20) : behaviour_(behaviour), serviceMs_(serviceMs)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Receive(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    state_.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    quint16 Port() const { return server_.serverPort(); }

    int connections = 0;
    int received = 0;    // requests that came
    int answered = 0;    // honest replies sent
    int dropped = 0;     // requests left unanswered on purpose
    int mostWaiting = 0; // the most requests waiting at once

private:
    struct State {
        QByteArray bytes;        // not a whole request yet
        QList<QByteArray> queue; // requests waiting
        bool busy = false;
    };

    QByteArray Reply(const QByteArray& request, bool honestTransaction = true)
    {
        if (honestTransaction)
            ++answered;
        return HonestReply(request, honestTransaction ? request.left(2) : Word(WordAt(request, 0) ^ 0x5A5A));
    }

    void Receive(QTcpSocket* socket)
    {
        State& state = state_[socket];
        state.bytes += socket->readAll();
        while (state.bytes.size() >= 12) {
            const QByteArray request = state.bytes.left(12);
            state.bytes.remove(0, 12);
            ++received;
            if (behaviour_ == Behaviour::Silent)
                continue;
            if (behaviour_ == Behaviour::OneAtATime && state.busy) {
                ++dropped;
                continue;
            }
            state.queue << request;
            mostWaiting = std::max(mostWaiting, static_cast<int>(state.queue.size()));
            if (!state.busy) {
                state.busy = true;
                QPointer<QTcpSocket> guarded(socket);
                QTimer::singleShot(serviceMs_, socket, [this, guarded] {
                    if (guarded)
                        Serve(guarded);
                });
            }
        }
    }

    // After the service time: answers what waits.
    void Serve(QTcpSocket* socket)
    {
        State& state = state_[socket];
        QList<QByteArray> queue = std::exchange(state.queue, {});
        state.busy = false;
        if (queue.size() > 1 && behaviour_ == Behaviour::CloseWhenSeveral) {
            dropped += static_cast<int>(queue.size());
            socket->disconnectFromHost();
            return;
        }
        QByteArray replies;
        if (queue.size() > 1 && behaviour_ == Behaviour::MixUp) {
            replies += Reply(queue.takeFirst(), false);
            ++dropped;
        }
        if (behaviour_ == Behaviour::OutOfOrder)
            std::reverse(queue.begin(), queue.end());
        for (const QByteArray& request : queue)
            replies += Reply(request);
        socket->write(replies);
    }

    Behaviour behaviour_;
    int serviceMs_;
    QHash<QTcpSocket*, State> state_;
    // Last: its connections, closing as it goes, still use the members above.
    QTcpServer server_;
};

} // namespace trellim::test
