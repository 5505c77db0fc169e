// Probing the largest project: 1400 SDO rows spread over 20 Modbus TCP
// devices, each a server on its own port of 127.0.0.1 in a thread of its own.
// Reports the total time, rows per second and requests sent for several
// numbers of devices probed at once, with rows near each other merged into
// one read (the default) and with a read a row (as before merging), each with
// one request in flight per device (the default) and with four (--pipeline 4).
//
//   bench_probe [ROWS [QUANTITY [DEVICES [SERVICE_MS [closing]]]]]
//   bench_probe dense [ROWS [DEVICES]]
//   bench_probe typed [ROWS [DEVICES]]
//
// The first spreads the rows over each device's map (register row * 7); the
// dense map gives every device one-register rows next to each other, as a
// meter's map is (1400 rows on 2 devices by default). The typed map is the
// dense one with two-register rows, each read as a float32 CDAB with a scale
// and a unit and turned into its text as the watch shows it: the figures
// with and without that decoding show what it adds to a round.
//
// Loopback answers in microseconds, so with SERVICE_MS 0 the figures show the
// probe's own cost. SERVICE_MS makes every device take that long per request
// (one request at a time, as small devices do), which is what parallel
// devices are for. "closing" makes every device close the connection after
// each reply, as some gateways do: each request after a device's first meets
// a closed connection and is sent again on a new one (SERVICE_MS is then 0).

#include "documents/valuedecoding.h"
#include "probe/modbusprobe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QModbusDataUnitMap>
#include <QModbusTcpServer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace trellim;

namespace {

constexpr int kRegisters = 4096;

// A device that takes serviceMs for every request.
class SlowServer : public QModbusTcpServer {
public:
    explicit SlowServer(int serviceMs) : serviceMs_(serviceMs) {}

protected:
    QModbusResponse processRequest(const QModbusPdu& request) override
    {
        if (serviceMs_ > 0)
            QThread::msleep(static_cast<unsigned long>(serviceMs_));
        return QModbusTcpServer::processRequest(request);
    }

private:
    int serviceMs_;
};

// One device, created, served and destroyed in its own thread.
class Device : public QThread {
public:
    Device(int serviceMs, bool closing) : serviceMs_(serviceMs), closing_(closing) {}
    quint16 port = 0;
    QSemaphore ready;

protected:
    void run() override
    {
        if (closing_) {
            RunClosing();
            return;
        }
        SlowServer server(serviceMs_);
        QModbusDataUnitMap map;
        map.insert(QModbusDataUnit::HoldingRegisters, {QModbusDataUnit::HoldingRegisters, 0, kRegisters});
        map.insert(QModbusDataUnit::InputRegisters, {QModbusDataUnit::InputRegisters, 0, kRegisters});
        server.setMap(map);
        server.setServerAddress(255);
        server.setConnectionParameter(QModbusDevice::NetworkAddressParameter, QStringLiteral("127.0.0.1"));
        server.setConnectionParameter(QModbusDevice::NetworkPortParameter, 0);
        const auto* listener = server.connectDevice() ? server.findChild<QTcpServer*>() : nullptr;
        port = listener ? listener->serverPort() : 0;
        ready.release();
        exec();
    }

private:
    // Answers the first read on a connection (each register's value is its
    // address) and closes the connection when the next request comes, which
    // is how a close after each reply looks to a client that asks at once.
    void RunClosing()
    {
        QTcpServer server;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->read(12);
                    if (request.size() < 12 || socket->property("replied").toBool()) {
                        socket->disconnectFromHost();
                        return;
                    }
                    const int address = (static_cast<quint8>(request.at(8)) << 8) | static_cast<quint8>(request.at(9));
                    const int count = (static_cast<quint8>(request.at(10)) << 8) | static_cast<quint8>(request.at(11));
                    QByteArray reply = request.left(4);
                    const int length = 3 + 2 * count;
                    reply += static_cast<char>(length >> 8);
                    reply += static_cast<char>(length & 0xFF);
                    reply += request.mid(6, 2);
                    reply += static_cast<char>(2 * count);
                    for (int i = 0; i < count; ++i) {
                        reply += static_cast<char>(((address + i) >> 8) & 0xFF);
                        reply += static_cast<char>((address + i) & 0xFF);
                    }
                    socket->write(reply);
                    socket->setProperty("replied", true);
                });
            }
        });
        port = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
        ready.release();
        exec();
    }

    int serviceMs_;
    bool closing_;
};

struct Figures {
    double seconds = 0;
    int answered = 0;
    int retried = 0;
    int requests = 0;
    int fellBack = 0; // devices read one request at a time after all
};

// format: when given, each answered row is decoded with it into its text.
Figures Probe(const QList<ProbeRequest>& requests, int parallel, int maxGap, int pipeline = 1,
              const ValueFormat* format = nullptr)
{
    ModbusProbe probe;
    QEventLoop loop;
    Figures figures;
    qsizetype textLength = 0;
    QObject::connect(&probe, &ModbusProbe::RowProbed, [&](int, const ProbeResult& result) {
        figures.answered += result.Answered() ? 1 : 0;
        figures.retried += result.Retries;
        if (format && result.Answered())
            textLength += ValuesText(DecodeValues(result.Values, *format), *format).size();
    });
    QObject::connect(&probe, &ModbusProbe::Finished, &loop, &QEventLoop::quit);
    ProbeSettings settings;
    settings.TimeoutMs = 5000;
    settings.ParallelDevices = parallel;
    settings.MaxGap = maxGap;
    settings.Pipeline = pipeline;
    QElapsedTimer clock;
    clock.start();
    probe.Start(requests, settings);
    loop.exec();
    figures.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    for (const ProbeDeviceRequests& device : probe.RequestsSent()) {
        figures.requests += device.Requests;
        figures.fellBack += device.PipelineFellBack ? 1 : 0;
    }
    if (format && textLength == 0)
        figures.answered = 0; // nothing decoded: count the round as failed
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool typed = args.size() > 1 && args[1] == QStringLiteral("typed");
    const bool dense = typed || (args.size() > 1 && args[1] == QStringLiteral("dense"));
    if (dense)
        args.removeAt(1);
    const int rows = args.size() > 1 ? args[1].toInt() : SdoGridRowCount;
    const int quantity = typed ? 2 : dense ? 1 : args.size() > 2 ? args[2].toInt() : 2;
    const int deviceCount = dense ? (args.size() > 2 ? args[2].toInt() : 2) : args.size() > 3 ? args[3].toInt() : 20;
    const bool closing = !dense && args.size() > 5 && args[5] == QStringLiteral("closing");
    const int serviceMs = !dense && args.size() > 4 && !closing ? args[4].toInt() : 0;
    if (rows < 1 || quantity < 1 || quantity > 255 || deviceCount < 1 || serviceMs < 0 || (args.size() > 5 && !closing)
        || (dense && args.size() > 3) || (dense && quantity * rows / deviceCount >= kRegisters)) {
        std::fputs("usage: bench_probe [ROWS [QUANTITY 1..255 [DEVICES [SERVICE_MS [closing]]]]]\n"
                   "       bench_probe dense|typed [ROWS [DEVICES]]\n",
                   stderr);
        return 2;
    }

    std::vector<std::unique_ptr<Device>> devices;
    QList<quint16> ports;
    for (int i = 0; i < deviceCount; ++i) {
        devices.push_back(std::make_unique<Device>(serviceMs, closing));
        devices.back()->start();
        devices.back()->ready.acquire();
        ports << devices.back()->port;
    }
    const auto stopDevices = [&devices] {
        for (const auto& device : devices) {
            device->quit();
            device->wait();
        }
    };
    if (ports.contains(0)) {
        std::fputs("bench_probe: a loopback server could not listen\n", stderr);
        stopDevices();
        return 1;
    }

    // Rows go round the devices, as a project's rows mix their devices; the
    // three access types alternate.
    QList<ProbeRequest> requests;
    for (int row = 0; row < rows; ++row) {
        ProbeRequest request;
        request.Place.Document = QStringLiteral("var.xml");
        request.Place.Row = row + 1;
        request.Device = QStringLiteral("127.0.0.1");
        request.Port = ports.at(row % deviceCount);
        request.Address =
            static_cast<std::uint16_t>(dense ? quantity * (row / deviceCount) : (row * 7) % (kRegisters - quantity));
        request.Quantity = quantity;
        request.Access = static_cast<std::uint8_t>(dense ? AccessReadHolding : row % 3);
        requests << request;
    }
    const int requestsPerRow = (quantity + ModbusMaxReadWords - 1) / ModbusMaxReadWords;

    std::printf("%d rows x %d words (%d read%s per row) over %d devices on 127.0.0.1, %s map, %s\n", rows, quantity,
                requestsPerRow, requestsPerRow == 1 ? "" : "s", deviceCount,
                typed   ? "dense two-register"
                : dense ? "dense"
                        : "scattered",
                closing ? "each closing after every reply"
                        : qPrintable(QStringLiteral("%1 ms per request").arg(serviceMs)));
    std::printf("%-10s %-16s %-9s %10s %12s %10s %10s %10s %12s %10s\n", "reads", "devices at once", "pipeline",
                "seconds", "rows/s", "answered", "sent again", "requests", "requests/row", "fell back");
    int failures = 0;
    for (const int maxGap : {-1, ProbeDefaultMaxGap}) {
        for (const int parallel : {1, 4, 8, ProbeSettings{}.ParallelDevices, 20}) {
            for (const int pipeline : {1, 4}) {
                if (serviceMs == 0)
                    Probe(requests, parallel, maxGap, pipeline); // warm-up: first connections, allocations
                const Figures figures = Probe(requests, parallel, maxGap, pipeline);
                std::printf("%-10s %-16d %-9d %10.3f %12.0f %7d/%d %10d %10d %12.3f %10d\n",
                            maxGap < 0 ? "a row" : "merged", parallel, pipeline, figures.seconds,
                            static_cast<double>(rows) / figures.seconds, figures.answered, rows, figures.retried,
                            figures.requests, static_cast<double>(figures.requests) / rows, figures.fellBack);
                failures += rows - figures.answered;
            }
        }
    }

    if (typed) {
        // One watch round's reads with and without turning the words into texts.
        ValueFormat format;
        format.Type = ValueType::Float32;
        format.Order = ValueOrder::CDAB;
        format.Scale = 0.1;
        format.Unit = QStringLiteral("V");
        std::printf("\n%-22s %10s %10s %10s\n", "merged reads, decoded", "min s", "median s", "max s");
        for (const bool decode : {false, true}) {
            std::vector<double> times;
            for (int run = 0; run < 21; ++run) {
                const Figures figures =
                    Probe(requests, ProbeSettings{}.ParallelDevices, ProbeDefaultMaxGap, 1, decode ? &format : nullptr);
                failures += rows - figures.answered;
                times.push_back(figures.seconds);
            }
            std::sort(times.begin(), times.end());
            std::printf("%-22s %10.4f %10.4f %10.4f\n", decode ? "yes (float32 CDAB, V)" : "no (raw words)",
                        times.front(), times[times.size() / 2], times.back());
        }
    }

    stopDevices();
    return failures == 0 ? 0 : 1;
}
