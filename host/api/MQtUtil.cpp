#include <maya/MQtUtil.h>

#include <algorithm>

#include <QApplication>
#include <QMainWindow>
#include <QStringList>
#include <QWidget>

#include "ui/ui.h"

namespace {

// The named ancestors of a widget, nearest first.
QStringList namedAncestors(const QObject* o) {
  QStringList out;
  for (const QObject* p = o ? o->parent() : nullptr; p; p = p->parent())
    if (!p->objectName().isEmpty()) out.push_back(p->objectName());
  return out;
}

// Whether a widget named by the path's last part sits under the path's other parts, the
// nearest named ancestors in order.
bool matchesPath(const QWidget* w, const QStringList& parts) {
  const QStringList above = namedAncestors(w);
  if (parts.size() - 1 > above.size()) return false;
  for (int i = 0; i < parts.size() - 1; ++i)
    if (above[i] != parts[parts.size() - 2 - i]) return false;
  return true;
}

QWidget* find(const MString& name, const QWidget* ancestor, bool windowsOnly) {
  if (!mqhost::ui::Ui::current() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  QStringList parts = MQtUtil::toQString(name).split('|', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return nullptr;
  const QString last = parts.back();
  QList<QWidget*> candidates;
  if (ancestor) {
    candidates = ancestor->findChildren<QWidget*>(last);
  } else {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == last) candidates.push_back(top);
      if (!windowsOnly) candidates += top->findChildren<QWidget*>(last);
    }
  }
  for (QWidget* w : candidates) {
    if (windowsOnly && !w->isWindow()) continue;
    if (matchesPath(w, parts)) return w;
  }
  return nullptr;
}

}  // namespace

QWidget* MQtUtil::mainWindow() {
  mqhost::ui::Ui* ui = mqhost::ui::Ui::current();
  return ui ? ui->mainWindow() : nullptr;
}

QWidget* MQtUtil::findControl(MString controlName, const QWidget* ancestor) {
  return find(controlName, ancestor, false);
}

QWidget* MQtUtil::findLayout(MString layoutName, const QWidget* ancestor) { return find(layoutName, ancestor, false); }

QWidget* MQtUtil::findWindow(MString windowName) { return find(windowName, nullptr, true); }

MString MQtUtil::fullName(const QObject* uiElement) {
  if (!uiElement) return MString();
  QStringList parts = namedAncestors(uiElement);
  std::reverse(parts.begin(), parts.end());
  if (!uiElement->objectName().isEmpty()) parts.push_back(uiElement->objectName());
  return toMString(parts.join('|'));
}

int MQtUtil::dpiScale(int size) { return size; }
float MQtUtil::dpiScale(float size) { return size; }

MString MQtUtil::toMString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return MString(utf8.constData(), utf8.size());
}

QString MQtUtil::toQString(const MString& text) {
  return QString::fromUtf8(text.asChar(), static_cast<int>(text.length()));
}
