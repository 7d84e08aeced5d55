#include "server/script_page_handler.h"

#include "server/error_page.h"

void CFileHandlerVy::Handle(vyhttp_request* request) {
  SendErrorPage(request, "script pages are not served yet");
}
