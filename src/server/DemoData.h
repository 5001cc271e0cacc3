// The demo database: the schema and a data set rich enough to exercise every feature
// (companies with logos and currency words, employees and contracts, documents, a
// catalogue several levels deep, templates with layouts, stages, graph and permissions).
#pragma once

#include <QByteArray>

namespace vgn::server {

class ApplicationServer;

// Creates the schema and adds every demo row that is not there yet; rows already there
// are left as they are, so running it again changes nothing. One transaction.
void createDemoData(ApplicationServer& server);

// A small 24-bit BMP picture (the demo logos and graph image).
QByteArray demoBitmap(int width, int height, unsigned seed);

} // namespace vgn::server
