/*
 * Keeps a tree of tagged text in which each node links to its next sister and its first daughter,
 * and turns it into tag text and back. Import parses with a cursor: ImportElement reads one
 * element, ImportDaughter goes down a level and ImportSister along it, both through ImportElement.
 * Append and Read instead follow a path, taking at each level the first sister whose tag matches.
 * Data stays escaped in the nodes, so parsing and output copy it unchanged.
 */
#include "data/records/VXAuditLog.h"

#include <cstring>

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool isClosing(const std::string& tag) { return !tag.empty() && tag[0] == '/'; }
std::string closingName(const std::string& tag) {
  return tag.substr(tag.find_first_not_of('/') == std::string::npos ? tag.size() : tag.find_first_not_of('/'));
}
}  // namespace

VXAuditLog::VXAuditLog(const VXAuditLog& other) : root_(CopyNodes(other.root_)) {}

VXAuditLog::~VXAuditLog() { Empty(); }

VXAuditLog& VXAuditLog::operator=(const VXAuditLog& other) {
  if (this != &other) {
    // Copied before the old tree is freed, so an allocation that throws leaves this log as it was.
    Node* copy = CopyNodes(other.root_);
    Empty();
    root_ = copy;
  }
  return *this;
}

void VXAuditLog::Empty() {
  DeleteNode(root_);
  root_ = nullptr;
}

// Frees a node with its daughters and sisters, without recursion: chains can be long.
void VXAuditLog::DeleteNode(Node* node) {
  std::vector<Node*> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n->sister) stack.push_back(n->sister);
    if (n->daughter) stack.push_back(n->daughter);
    delete n;
  }
}

VXAuditLog::Node* VXAuditLog::CopyNodes(const Node* node) {
  Node* first = nullptr;
  // Points at the link to fill next, first the result and then each sister, which keeps the order
  // without a special case for the first node.
  Node** link = &first;
  for (; node; node = node->sister) {
    Node* n = new Node;
    n->tag = node->tag;
    n->hasData = node->hasData;
    n->data = node->data;
    n->daughter = CopyNodes(node->daughter);  // depth is bounded by kMaxDepth
    *link = n;
    link = &n->sister;
  }
  return first;
}

void VXAuditLog::OutputNode(const Node* node, std::string& out) {
  for (; node; node = node->sister) {
    out += '<';
    out += node->tag;
    out += '>';
    if (node->hasData) out += node->data;
    OutputNode(node->daughter, out);
    out += "</";
    out += node->tag;
    out += ">\r\n";
  }
}

int VXAuditLog::Export(std::string* text) const {
  if (!text) return 0;
  text->clear();
  if (!root_) return 0;
  OutputNode(root_, *text);
  return 1;
}

bool VXAuditLog::ParseTag(Cursor& c, std::string& tag) {
  // Text ahead of the '<' is skipped, which is how the line breaks that OutputNode writes after
  // closing tags disappear. The cursor moves only when a whole tag was found.
  const char* open = static_cast<const char*>(std::memchr(c.p, '<', static_cast<size_t>(c.end - c.p)));
  if (!open) return false;
  const char* close = static_cast<const char*>(std::memchr(open + 1, '>', static_cast<size_t>(c.end - open - 1)));
  if (!close) return false;
  const char* b = open + 1;
  const char* e = close;
  while (b < e && isSpace(*b)) ++b;
  while (e > b && isSpace(e[-1])) --e;
  tag.assign(b, e);
  c.p = close + 1;
  return true;
}

bool VXAuditLog::ParseData(Cursor& c, std::string& data) {
  // Data runs up to the next '<', which is left for ParseTag. This works because EncodeData leaves
  // no '<' in the data.
  const char* open = static_cast<const char*>(std::memchr(c.p, '<', static_cast<size_t>(c.end - c.p)));
  if (!open) return false;
  data.assign(c.p, open);
  c.p = open;
  return true;
}

// Reads an element whose opening tag has just been read: its data, its children and its closing tag.
VXAuditLog::Node* VXAuditLog::ImportElement(Cursor& c, const std::string& tag, int depth) {
  if (depth >= kMaxDepth) return nullptr;
  Node* node = new Node;
  node->tag = tag;
  if (!ParseData(c, node->data)) {
    DeleteNode(node);
    return nullptr;
  }
  node->hasData = !node->data.empty();
  // The next tag tells whether children follow. For <A>x<B>y</B></A>, A takes x and sees B, so the
  // cursor goes back and ImportDaughter reads B again; ImportSister then leaves /A for the
  // ParseTag below.
  Cursor before = c;
  std::string next;
  if (!ParseTag(c, next) || next.empty()) {
    DeleteNode(node);
    return nullptr;
  }
  if (!isClosing(next)) {
    c = before;
    if (!ImportDaughter(node, c, depth + 1) || !ParseTag(c, next) || !isClosing(next)) {
      DeleteNode(node);
      return nullptr;
    }
  }
  if (closingName(next) != tag) {
    DeleteNode(node);
    return nullptr;
  }
  return node;
}

bool VXAuditLog::ImportDaughter(Node* parent, Cursor& c, int depth) {
  std::string tag;
  if (!ParseTag(c, tag) || tag.empty() || isClosing(tag)) return false;
  Node* first = ImportElement(c, tag, depth);
  if (!first) return false;
  // Linked before its sisters are read, so that if one of them fails the caller frees the whole
  // level with the parent.
  parent->daughter = first;
  return ImportSister(first, c, depth);
}

// Reads further elements of a level until a closing tag (left for the caller) or the end of the text.
bool VXAuditLog::ImportSister(Node* first, Cursor& c, int depth) {
  Node* last = first;
  for (;;) {
    Cursor before = c;
    std::string tag;
    if (!ParseTag(c, tag)) {
      c = before;
      // Only white space may remain.
      for (const char* p = c.p; p < c.end; ++p)
        if (!isSpace(*p)) return false;
      // Below the top level the caller still needs a closing tag, so text that ends here fails
      // there.
      return true;
    }
    if (isClosing(tag)) {
      c = before;
      return true;
    }
    if (tag.empty()) return false;
    Node* sister = ImportElement(c, tag, depth);
    if (!sister) return false;
    last->sister = sister;
    last = sister;
  }
}

int VXAuditLog::Import(const char* text) {
  if (!text || !*text) return 0;
  // The old tree goes before parsing starts, so a failed import leaves the log empty, while null
  // or empty text returns above and keeps it.
  Empty();
  Cursor c{text, text + std::strlen(text)};
  std::string tag;
  if (!ParseTag(c, tag) || tag.empty() || isClosing(tag)) return 0;
  root_ = ImportElement(c, tag, 0);
  if (!root_) return 0;
  ImportSister(root_, c, 0);  // a fault among the top-level sisters keeps those read before it
  return 1;
}

bool VXAuditLog::ParseName(const char* path, std::vector<std::string>& tags) {
  tags.clear();
  if (!path || std::strchr(path, '<')) return false;
  const char* p = path;
  while (*p) {
    const char* slash = std::strchr(p, '/');
    const char* end = slash ? slash : p + std::strlen(p);
    // Empty parts are dropped: "/A//B/" gives A and B.
    if (end > p) tags.emplace_back(p, end);
    // 256 tags put the last node at depth 255, the deepest that ImportElement accepts.
    if (tags.size() > static_cast<size_t>(kMaxDepth)) return false;
    p = slash ? slash + 1 : end;
  }
  return !tags.empty();
}

std::string VXAuditLog::EncodeData(const char* data) {
  std::string out;
  for (const char* p = data; *p; ++p) {
    // '&' is escaped too, so that data already containing an escape comes back as it was written.
    if (*p == '&')
      out += "&amp;";
    else if (*p == '<')
      out += "&lt;";
    else
      out += *p;
  }
  return out;
}

bool VXAuditLog::DecodeData(const std::string& stored, std::string& out) {
  out.clear();
  for (size_t i = 0; i < stored.size();) {
    if (stored[i] != '&') {
      out += stored[i++];
    } else if (stored.compare(i, 4, "&lt;") == 0) {
      out += '<';
      i += 4;
    } else if (stored.compare(i, 5, "&amp;") == 0) {
      out += '&';
      i += 5;
    } else {
      // An '&' that starts neither escape fails the call, and out keeps what was decoded before
      // it.
      return false;
    }
  }
  return true;
}

// Creates whatever part of the path is absent. On an empty log, "A/B" makes root A, gives it
// daughter B, finds B in the next round and adds the data there.
int VXAuditLog::Append(const char* path, const char* data) {
  std::vector<std::string> tags;
  if (!path || !data || !ParseName(path, tags)) return 0;
  if (!root_) {
    root_ = new Node;
    root_->tag = tags[0];
  }
  Node* level = root_;
  Node* target = nullptr;
  for (size_t i = 0; i < tags.size(); ++i) {
    Node* cur = level;
    Node* last = nullptr;
    while (cur && cur->tag != tags[i]) {
      last = cur;
      cur = cur->sister;
    }
    if (!cur) {
      cur = new Node;
      cur->tag = tags[i];
      // last is set here because a level always has at least one node: the root or the daughter is
      // created before its level is searched.
      last->sister = cur;
    }
    if (i + 1 == tags.size()) {
      target = cur;
      break;
    }
    if (!cur->daughter) {
      cur->daughter = new Node;
      cur->daughter->tag = tags[i + 1];
    }
    level = cur->daughter;
  }
  // Repeated appends to one path join up, and since each piece is encoded whole, no escape is
  // split.
  target->data += EncodeData(data);
  target->hasData = true;
  return 1;
}

int VXAuditLog::Read(const char* path, std::string* data) const {
  if (!path || !data) return 0;
  data->clear();
  std::vector<std::string> tags;
  if (!root_ || !ParseName(path, tags)) return 0;
  const Node* level = root_;
  for (size_t i = 0; i < tags.size(); ++i) {
    const Node* cur = level;
    while (cur && cur->tag != tags[i]) cur = cur->sister;
    if (!cur) return 0;
    if (i + 1 == tags.size()) {
      // A node made only as a step of a longer path has no data, which differs from holding an
      // empty string.
      if (!cur->hasData) return 0;
      return DecodeData(cur->data, *data) ? 1 : 0;
    }
    if (!cur->daughter) return 0;
    level = cur->daughter;
  }
  return 0;
}
