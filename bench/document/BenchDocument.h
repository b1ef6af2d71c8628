// A document opened over a benchmark's file once per run, with the servers its commands create.
#pragma once

#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "bench/document/DocBenchServers.h"

#include <memory>
#include <string>

struct BenchDocument {
  explicit BenchDocument(const std::string& path) {
    RegisterBenchServers();
    doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    opened = !path.empty() && doc->OnOpenDocument(path) != FALSE;
  }
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  std::unique_ptr<CKorvaneDoc> doc;
  bool opened = false;
};
