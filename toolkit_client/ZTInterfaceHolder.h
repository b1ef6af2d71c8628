// The holders of a toolkit interface pointer handed out by another toolkit object: one reference each, released
// when the holder is emptied, refilled or destroyed.
#pragma once

namespace ztclient {

template <class I>
class InterfaceHolder {
 public:
  InterfaceHolder() = default;
  virtual ~InterfaceHolder() { Attach(nullptr); }
  InterfaceHolder(const InterfaceHolder&) = delete;
  InterfaceHolder& operator=(const InterfaceHolder&) = delete;

  // Keeps `p` with a reference of its own; null empties the holder.
  void Attach(I* p) {
    if (p) p->AddRef();
    if (m_p) m_p->Release();
    m_p = p;
  }
  I* Get() const { return m_p; }

 protected:
  // A property of the held object, `fallback` when empty or on failure.
  template <class T>
  T Read(HRESULT (I::*get)(T*), T fallback = T()) const {
    T v = fallback;
    return m_p && SUCCEEDED((m_p->*get)(&v)) ? v : fallback;
  }

 private:
  I* m_p = nullptr;
};

}  // namespace ztclient
