// The whole window toolkit in one include.
#pragma once

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/DialogsWin.h"
#include "ui/FileExplorer.h"
#include "ui/Form.h"
#include "ui/ImageList.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/NoticePopup.h"
#include "ui/Timer.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"
#include "ui/TreeComboBox.h"
#include "ui/TreeView.h"
#include "ui/Window.h"
