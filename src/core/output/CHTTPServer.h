// CHTTPServer: the HTTP/1.0 front end of the live Google Earth server. Every GET, whatever
// path it names, is answered with the current live KML text; a request is whole when it
// ends with an empty line. The answer's type follows the path's extension. Request handling
// runs on the client threads and only reads the shared content.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/output/CGenericServer.h"

namespace teltrace {

class SharedText;

class CHTTPServer : public CGenericServer {
  public:
    // `utcNow` gives the answer's Date (seconds since 1970); empty: the system time.
    explicit CHTTPServer(const SharedText& content, std::function<int64_t()> utcNow = {});
    ~CHTTPServer() override;

    // Root folder (kept with a '/' at its end; no files are served from it), the name a
    // request for "/" stands for, then Run.
    int Start(std::string rootFolder, std::string defaultDocument, int port, int timeoutMs);
    const std::string& RootFolder() const { return rootFolder_; }

    // The Content-Type of a lower-case extension; "" when the table has none.
    static std::string_view ContentTypeOf(std::string_view extension);

    bool IsComplete(const std::string& request) override;
    bool ProcessRequest(const std::string& request, std::string& response,
                        bool& keepAlive) override;

  protected:
    int AfterSend(int) override { return 0; }

  private:
    const SharedText& content_;
    std::function<int64_t()> utcNow_;
    std::string rootFolder_;
    std::string defaultDocument_;
};

}  // namespace teltrace
