#include "platform/linux/panel/panel_server.h"

#include <httplib.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/linux/panel/page_files.h"
#include "sim/sim_board.h"

namespace {

PanelServing serving;
std::unique_ptr<httplib::Server> server;
std::thread listener;

// A request larger than this is no switch: refused with 413.
constexpr std::size_t maxBody = 256;
// Pages at once, each on the live channel, with room for their requests.
constexpr std::size_t serverThreads = 12;

struct InputGroup {
    std::string_view name;
    SimBoard::Inputs inputs;
    std::uint8_t lines;  // the group's switchable lines
};

constexpr InputGroup inputGroups[] = {
    {"portA", SimBoard::Inputs::portA, 0xFF},         {"portB", SimBoard::Inputs::portB, 0xFF},
    {"portC", SimBoard::Inputs::portC, 0xFF},         {"digitalIn", SimBoard::Inputs::digitalInputs, 0xFF},
    {"gate0", SimBoard::Inputs::gate0, 0x01},         {"gate1", SimBoard::Inputs::gate1, 0x01},
    {"gate2", SimBoard::Inputs::gate2, 0x01}};

void refuse(httplib::Response& response, int status, const std::string& why)
{
    response.status = status;
    response.set_content(why + "\n", "text/plain; charset=utf-8");
}

httplib::Server::HandlerResponse guard(const httplib::Request& request, httplib::Response& response)
{
    const std::string host = request.get_header_value("Host");
    const std::string origin = request.get_header_value("Origin");
    const std::string token = request.get_param_value("token");
    const std::string cookie = request.get_header_value("Cookie");
    const PanelRequest seen{host, origin, token, cookie, request.method != "GET" && request.method != "HEAD"};
    if (const std::string why = panelRefusal(serving.guard, seen); !why.empty()) {
        refuse(response, 403, "refused: " + why);
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void servePageFile(const PageFile& file, const httplib::Request& request, httplib::Response& response)
{
    response.set_content(reinterpret_cast<const char*>(file.bytes), file.size, file.type);
    // The page's own requests carry the token as a cookie from here on.
    if (!serving.guard.token.empty() && request.has_param("token")) {
        response.set_header("Set-Cookie", tokenCookieName(serving.guard) + "=" + serving.guard.token
                                              + "; Path=/; HttpOnly; SameSite=Strict");
    }
}

// One view an event, each as the program's thread published it, until the
// page goes or the run ends.
void serveEvents(const httplib::Request&, httplib::Response& response)
{
    PanelExchange& exchange = *serving.exchange;
    exchange.watchers.fetch_add(1);
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider(
        "text/event-stream",
        [&exchange, seen = std::uint64_t{0}, view = std::make_shared<BoardView>()](
            std::size_t, httplib::DataSink& sink) mutable {
            {
                std::unique_lock lock(exchange.mutex);
                exchange.published.wait(lock, [&] { return exchange.stopping || exchange.views != seen; });
                if (exchange.views == seen) {
                    return false;
                }
                *view = exchange.view;
                seen = exchange.views;
            }
            const std::string event = "data: " + boardViewJson(*view, serving.wiring) + "\n\n";
            return sink.write(event.data(), event.size());
        },
        [&exchange](bool) { exchange.watchers.fetch_sub(1); });
}

// POST /switch?group=portA&line=3&level=0
void serveSwitch(const httplib::Request& request, httplib::Response& response)
{
    if (!serving.switches) {
        refuse(response, 409, "the real board's inputs are wired: it has no switches");
        return;
    }
    const std::string group = request.get_param_value("group");
    const std::string line = request.get_param_value("line");
    const std::string level = request.get_param_value("level");
    for (const InputGroup& input : inputGroups) {
        if (input.name != group) {
            continue;
        }
        const int bit = line.size() == 1 ? line[0] - '0' : -1;
        if (bit < 0 || bit > 7 || ((input.lines >> bit) & 1) == 0 || (level != "0" && level != "1")) {
            break;
        }
        const auto mask = static_cast<std::uint8_t>(1u << bit);
        PanelExchange& exchange = *serving.exchange;
        {
            const std::lock_guard lock(exchange.mutex);
            exchange.switches.push_back(
                SwitchSet{static_cast<int>(input.inputs), mask, level == "1" ? mask : std::uint8_t{0}});
        }
        exchange.switchesWaiting.store(true, std::memory_order_release);
        response.status = 204;
        return;
    }
    refuse(response, 400, "expected group=portA|portB|portC|digitalIn|gate0|gate1|gate2, line=0-7 (0 for a gate), "
                          "level=0|1");
}

const PageFile* pageFile(std::string_view path)
{
    for (const PageFile& file : pageFiles()) {
        if (file.path == path) {
            return &file;
        }
    }
    return nullptr;
}

// What makes the server ready to listen: its threads, limits and routes.
void setUp(httplib::Server& http)
{
    http.new_task_queue = [] { return new httplib::ThreadPool(serverThreads); };
    http.set_payload_max_length(maxBody);
    // The server stops once its threads are done: an idle page's connection
    // or one that stopped reading holds the run's end up this long at most.
    http.set_keep_alive_timeout(1);
    http.set_write_timeout(2);
    // The library's default adds SO_REUSEPORT, under which a second program
    // could listen on the same port and take the panel's pages: a port in
    // use must be refused.
    http.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Nothing of the page may be framed by another site's (clickjacking the
    // switches), nor fetch anything from elsewhere.
    http.set_default_headers({{"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "no-referrer"}});
    http.set_pre_routing_handler(guard);
    const PageFile* const index = pageFile("/index.html");
    http.Get("/", [index](const httplib::Request& request, httplib::Response& response) {
        servePageFile(*index, request, response);
    });
    for (const PageFile& file : pageFiles()) {
        http.Get(file.path, [&file](const httplib::Request& request, httplib::Response& response) {
            servePageFile(file, request, response);
        });
    }
    http.Get("/events", serveEvents);
    http.Post("/switch", serveSwitch);
}

}  // namespace

std::string startPanelServer(PanelServing& wanted)
{
    serving = wanted;
    {
        const std::lock_guard lock(serving.exchange->mutex);
        serving.exchange->stopping = false;
    }
    server = std::make_unique<httplib::Server>();
    setUp(*server);
    errno = 0;
    const int port = serving.guard.port == 0 ? server->bind_to_any_port(serving.guard.address)
                                             : (server->bind_to_port(serving.guard.address, serving.guard.port)
                                                    ? serving.guard.port
                                                    : -1);
    if (port < 0) {
        const int error = errno;
        server.reset();
        return std::string("cannot listen on ") + serving.guard.address + ":" + std::to_string(serving.guard.port)
               + (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
    }
    serving.guard.port = port;
    wanted.guard.port = port;
    // The server's threads take no signal: a stop signal is the program's
    // thread's, and a page gone mid-write is an error there, not SIGPIPE.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    listener = std::thread([] { server->listen_after_bind(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return "";
}

void stopPanelServer()
{
    if (server == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(serving.exchange->mutex);
        serving.exchange->stopping = true;
    }
    serving.exchange->published.notify_all();
    // A stop before the listener began would be lost.
    while (!server->is_running()) {
        sched_yield();
    }
    server->stop();
    listener.join();
    server.reset();
}
