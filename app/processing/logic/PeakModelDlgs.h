// Peak modelling: the fit of one peak's shape over KPX_TOOLS, the Peak Modeling dialog that hands it the
// intensities of a dragged range, and the Peak Model Selection dialog.
#pragma once

#include "app/processing/logic/ProcessingDialogPresenter.h"
#include "app/processing/settings/CPeakModelParams.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kpx {
class KPXToolsLoader;
}

// The peak-model control's members: 7 takes the intensities, 1-6 give the fitted model.
class IPeakModel {
 public:
  virtual ~IPeakModel() = default;
  virtual bool SetData(const float* data, int32_t count) = 0;  // member 7
  virtual float GetLeftWidth() const = 0;                      // 1
  virtual float GetLeftShape() const = 0;                      // 2
  virtual float GetRightWidth() const = 0;                     // 3
  virtual float GetRightShape() const = 0;                     // 4
  virtual float GetCenter() const = 0;                         // 5
  virtual float GetHeight() const = 0;                         // 6
};

// The model fitted with KPX_ModelPeak through the application's loader. A refused fit or a missing library or
// function leaves six zeros, an invalid model.
class KPXPeakModelFit : public IPeakModel {
 public:
  explicit KPXPeakModelFit(const kpx::KPXToolsLoader* loader) : loader_(loader) {}
  bool SetData(const float* data, int32_t count) override;
  float GetLeftWidth() const override { return model_.leftWidth; }
  float GetLeftShape() const override { return model_.leftShape; }
  float GetRightWidth() const override { return model_.rightWidth; }
  float GetRightShape() const override { return model_.rightShape; }
  float GetCenter() const override { return model_.centre; }
  float GetHeight() const override { return model_.height; }

  const std::vector<float>& data() const { return data_; }
  // The fitted shape over the data's samples (KPX_PeakShape); empty without a valid model.
  std::vector<float> Shape() const;

 private:
  struct Model {
    float leftWidth = 0, leftShape = 0, rightWidth = 0, rightShape = 0, centre = 0, height = 0;
  };
  const kpx::KPXToolsLoader* loader_;
  std::vector<float> data_;
  Model model_;
};

// The x and y of the owner view's active spectrum trace (empty spans without one).
class ActiveSpectrumSource {
 public:
  virtual ~ActiveSpectrumSource() = default;
  virtual std::span<const double> ActiveSpectrumX() = 0;
  virtual std::span<const double> ActiveSpectrumY() = 0;
};

class CPeakModelingDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 240;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x4A;
  static constexpr const char* kCaption = "Peak Modeling";
  enum {
    IDC_START = 1242,
    IDC_END = 1243,
    IDC_DISPLAY_MODEL = 1262,
    IDC_LEFT_WIDTH = 1263,
    IDC_LEFT_SHAPE = 1264,
    IDC_RIGHT_WIDTH = 1265,
    IDC_RIGHT_SHAPE = 1266,
    IDC_CENTER = 1267,
    IDC_HEIGHT = 1268,
    IDC_CALC_PARAMS = 1269,
    IDC_MODELLING = 1270,
    IDC_EDIT_PARAMS = 1271,
    IDC_MODEL = 1328,
  };
  static constexpr int kParamEdits[6] = {IDC_LEFT_WIDTH,  IDC_LEFT_SHAPE, IDC_RIGHT_WIDTH,
                                         IDC_RIGHT_SHAPE, IDC_CENTER,     IDC_HEIGHT};

  CPeakModelingDlg(ActiveSpectrumSource* source, IPeakModel* model);
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // A range dragged in the graph: the intensities of the points with x in [start, end], in trace order, whether x
  // rises or falls, replace the data handed to the model.
  void SetMassRange(double start, double end);
  const std::vector<float>& data() const { return data_; }

  int m_displayModel = 0;
  float m_center = 0.0f;
  float m_height = 0.0f;
  float m_leftShape = 0.0f;
  float m_leftWidth = 0.0f;
  float m_startMass = 0.0f;
  float m_endMass = 0.0f;
  float m_rightWidth = 0.0f;
  float m_rightShape = 0.0f;
  int m_mode = 0;  // 0 peak modelling, 1 edit parameters

 private:
  void OnCalculateParameters();
  void EnableParams(bool enable);

  ActiveSpectrumSource* source_;
  IPeakModel* model_;
  std::vector<float> data_;
};

// One offered model: the document's title and its model.
struct PeakModelEntry {
  std::string title;
  CPeakModelParams model;
};

class CPeakModelSelectDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 241;
  static constexpr const char* kCaption = "Peak Model Selection";
  static constexpr const char* kSelectModel = "You must select a Model.";
  enum { IDC_LIST = 1259 };

  explicit CPeakModelSelectDlg(std::vector<PeakModelEntry> entries);
  BOOL OnInitDialog() override;
  void OnOK() override;
  const std::vector<PeakModelEntry>& entries() const { return entries_; }

  int m_selected = -1;

 private:
  std::vector<PeakModelEntry> entries_;
};
