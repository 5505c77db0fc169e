#pragma once

#include <QByteArray>

namespace trellim {

// pargen.xml with every value at its default, as the tool writes it.
inline const QByteArray kDefaultPargenBytes =
    "<General_Parameter><CAN_Dev_ID>1</CAN_Dev_ID><CAN_Baud>0</CAN_Baud><CAN_Start>0</CAN_Start>"
    "<CAN_Net_Start>0</CAN_Net_Start><CAN_NS_Delay>10</CAN_NS_Delay><CAN_TPDO_Sync>0</CAN_TPDO_Sync>"
    "<CAN_TPDO_On_Change>0</CAN_TPDO_On_Change><CAN_TPDO_TransType>255</CAN_TPDO_TransType>"
    "<TCP_IP_1>192</TCP_IP_1><TCP_IP_2>168</TCP_IP_2><TCP_IP_3>0</TCP_IP_3><TCP_IP_4>10</TCP_IP_4>"
    "<TCP_SUB_1>255</TCP_SUB_1><TCP_SUB_2>255</TCP_SUB_2><TCP_SUB_3>255</TCP_SUB_3><TCP_SUB_4>0</TCP_SUB_4>"
    "<Time_Out>1000</Time_Out><Port>502</Port><Enable_Gat>0</Enable_Gat>"
    "<TCP_GAT_1>192</TCP_GAT_1><TCP_GAT_2>168</TCP_GAT_2><TCP_GAT_3>0</TCP_GAT_3><TCP_GAT_4>1</TCP_GAT_4>"
    "<Delay_TCP_MR>100</Delay_TCP_MR></General_Parameter>";

} // namespace trellim
