#include "toolkit_client/CZTMSPeakInformationItem.h"

using I = IZTMSPeakInformationItem;

double CZTMSPeakInformationItem::GetPeakMass() const { return Read(&I::get_PeakMass); }
double CZTMSPeakInformationItem::GetBaselineStartMass() const { return Read(&I::get_BaselineStartMass); }
double CZTMSPeakInformationItem::GetBaselineEndMass() const { return Read(&I::get_BaselineEndMass); }
float CZTMSPeakInformationItem::GetBaselineStartIntensity() const { return Read(&I::get_BaselineStartIntensity); }
float CZTMSPeakInformationItem::GetBaselineEndIntensity() const { return Read(&I::get_BaselineEndIntensity); }
float CZTMSPeakInformationItem::GetPeakWidthHH() const { return Read(&I::get_PeakWidthHH); }
float CZTMSPeakInformationItem::GetPeakHeight() const { return Read(&I::get_PeakHeight); }
float CZTMSPeakInformationItem::GetPeakArea() const { return Read(&I::get_PeakArea); }
float CZTMSPeakInformationItem::GetSignalToNoiseRatio() const { return Read(&I::get_SignalToNoiseRatio); }
float CZTMSPeakInformationItem::GetConfidence() const { return Read(&I::get_Confidence); }
