// The processing history of a trace: a forest of named text nodes, stored as nested tag text
// ("<A>x<B>y</B>\r\n</A>\r\n") and addressed by slash-separated tag paths.
#pragma once

#include <string>
#include <vector>

class VXAuditLog {
 public:
  // Nesting deeper than this is refused on import and on append; it keeps every walk of the tree bounded.
  static constexpr int kMaxDepth = 256;

  struct Node {
    Node* sister = nullptr;
    Node* daughter = nullptr;
    std::string tag;
    bool hasData = false;
    std::string data;  // stored form, escapes applied
  };

  VXAuditLog() = default;
  VXAuditLog(const VXAuditLog& other);
  ~VXAuditLog();
  VXAuditLog& operator=(const VXAuditLog& other);

  void Empty();
  int Import(const char* text);
  int Export(std::string* text) const;
  int Append(const char* path, const char* data);
  int Read(const char* path, std::string* data) const;

  const Node* Root() const { return root_; }

 protected:
  struct Cursor {
    const char* p;
    const char* end;
  };
  static void DeleteNode(Node* node);
  static void OutputNode(const Node* node, std::string& out);
  static Node* CopyNodes(const Node* node);
  static bool ParseTag(Cursor& c, std::string& tag);
  static bool ParseData(Cursor& c, std::string& data);
  static Node* ImportElement(Cursor& c, const std::string& tag, int depth);
  static bool ImportDaughter(Node* parent, Cursor& c, int depth);
  static bool ImportSister(Node* first, Cursor& c, int depth);
  static bool ParseName(const char* path, std::vector<std::string>& tags);
  static std::string EncodeData(const char* data);
  static bool DecodeData(const std::string& stored, std::string& out);

 private:
  Node* root_ = nullptr;
};
