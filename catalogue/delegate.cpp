#include "catalogue/delegate.h"

#include <stdexcept>
#include <utility>

#include "catalogue/appDao.h"

std::unique_ptr<TCategoryDelegate> CategoryDelegate;
std::unique_ptr<TFlashItemDelegate> FlashItemDelegate;
std::unique_ptr<TOptionsDelegate> OptionsDelegate;
std::unique_ptr<TEventLogger> EventLogger;

TCategoryList* CategoryList = nullptr;
TFlashItemList* FlashItemList = nullptr;
std::unique_ptr<TOptionsObject> AppOptions;

void ApplyCategoryPathRule(std::string& path) {
  if (path.empty()) throw std::out_of_range("a category needs a folder path");
  if (path.back() != '\\') path += '\\';
}

// ---- TCategoryDelegate -------------------------------------------------------

void TCategoryDelegate::RefillAndPublish() {
  GetCategoryList();
  CategoryList = &list_;
}

bool TCategoryDelegate::DeleteCategory(int64_t id) {
  CategoryDao->DeleteById(id);
  RefillAndPublish();
  return true;
}

std::unique_ptr<TCategoryObject> TCategoryDelegate::GetCategory(int64_t id) {
  return CategoryDao->GetById(id);
}

TCategoryList& TCategoryDelegate::GetCategoryList() {
  list_.clear();
  CategoryDao->GetAll(list_);
  return list_;
}

std::unique_ptr<TCategoryObject> TCategoryDelegate::NewCategory(int64_t parentId) {
  return CategoryDao->NewCategory(parentId);
}

void TCategoryDelegate::RefreshCategories() { CategoryDao->Refresh(); }

bool TCategoryDelegate::AddCategory(TCategoryObject& category) {
  ApplyCategoryPathRule(category.path);
  category.id = CategoryDao->Add(category);
  RefillAndPublish();
  return true;
}

bool TCategoryDelegate::UpdateCategory(TCategoryObject& category) {
  ApplyCategoryPathRule(category.path);
  CategoryDao->Update(category);
  RefillAndPublish();
  return true;
}

// ---- TFlashItemDelegate ------------------------------------------------------

void TFlashItemDelegate::DeleteFlashItem(int64_t id) { FlashItemDao->DeleteById(id); }

std::unique_ptr<TFlashItemObject> TFlashItemDelegate::GetFlashItem(int64_t id) {
  return FlashItemDao->GetById(id);
}

std::unique_ptr<TFlashItemObject> TFlashItemDelegate::GetFlashItemByUrl(const std::string& url) {
  return FlashItemDao->GetByUrl(url);
}

TFlashItemList& TFlashItemDelegate::GetFlashItemList() {
  list_.clear();
  FlashItemDao->GetAll(list_);
  return list_;
}

std::unique_ptr<TFlashItemObject> TFlashItemDelegate::NewFlashItem() { return FlashItemDao->NewFlashItem(); }

bool TFlashItemDelegate::AddFlashItem(const TFlashItemObject& item) {
  FlashItemDao->Insert(item);
  return true;
}

bool TFlashItemDelegate::AddFlashItem(const TFlashItemObject& item, TFlashItemDao::Stored stored) {
  return FlashItemDao->Add(item, stored);
}

bool TFlashItemDelegate::UpdateFlashItem(const TFlashItemObject& item) {
  FlashItemDao->Update(item);
  return true;
}

// ---- TOptionsDelegate --------------------------------------------------------

std::unique_ptr<TOptionsObject> TOptionsDelegate::LoadOptions() { return OptionsDao->Load(); }

bool TOptionsDelegate::SaveOptions(const TOptionsObject& options) {
  OptionsDao->Save(options);
  return true;
}

// ---- TEventLogger ------------------------------------------------------------

TEventLogger::TEventLogger(ShowNotice show) : show_(std::move(show)) {}

void TEventLogger::LogEvent(const std::string& text) {
  if (show_) show_(kTitle, text);
}

void TEventLogger::SetShowNotice(ShowNotice show) { show_ = std::move(show); }

// ---- Start-up and shut-down --------------------------------------------------

void StartDelegates(TEventLogger::ShowNotice show) {
  TAppDao::OpenDatabase();
  CategoryDelegate = std::make_unique<TCategoryDelegate>();
  FlashItemDelegate = std::make_unique<TFlashItemDelegate>();
  OptionsDelegate = std::make_unique<TOptionsDelegate>();
  EventLogger = std::make_unique<TEventLogger>(std::move(show));
}

void StopDelegates() {
  // The published lists belong to the facades freed here.
  CategoryList = nullptr;
  FlashItemList = nullptr;
  CategoryDelegate.reset();
  FlashItemDelegate.reset();
  OptionsDelegate.reset();
  EventLogger.reset();
  AppOptions.reset();
  TAppDao::CloseDatabase();
}
