#include <maya/MQtUtil.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMainWindow>
#include <QStringList>
#include <QWidget>

#include "ui/ui.h"
#include "ui/ui_controls.h"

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
  // A MEL object by its MEL path first: its widget may have been moved into a plug-in's
  // own layout since, where the Qt parents no longer spell that path.
  using mqhost::ui::ControlKind;
  if (mqhost::ui::Controls* reg = mqhost::ui::controls()) {
    std::vector<ControlKind> kinds{ControlKind::Window};
    if (!windowsOnly) kinds = {ControlKind::Window, ControlKind::Layout, ControlKind::Control, ControlKind::Panel};
    if (mqhost::ui::Control* c = reg->find(name.asChar(), kinds))
      if (QWidget* w = c->widget())
        if (!ancestor || ancestor->isAncestorOf(w)) return w;
  }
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

QAction* MQtUtil::findMenuItem(MString itemName) {
  using mqhost::ui::ControlKind;
  mqhost::ui::Controls* reg = mqhost::ui::controls();
  if (!reg) return nullptr;
  mqhost::ui::Control* c = reg->find(itemName.asChar(), {ControlKind::MenuItem, ControlKind::Menu});
  if (!c) return nullptr;
  if (auto* m = qobject_cast<QMenu*>(c->object.data())) return c->type == "menuItem" ? m->menuAction() : nullptr;
  return qobject_cast<QAction*>(c->object.data());
}

MString MQtUtil::fullName(const QObject* uiElement) {
  if (!uiElement) return MString();
  if (mqhost::ui::Controls* reg = mqhost::ui::controls())
    if (mqhost::ui::Control* c = reg->of(uiElement)) return MString(c->path().c_str());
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
