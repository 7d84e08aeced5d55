#include "http/socket_request.h"

CSocketRequest::CSocketRequest()
    : data_(new CSocketBuffer), body_(new CSocketBuffer), response_(new CSocketBuffer) {}
