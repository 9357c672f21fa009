/*
 * Holds the sample project's activities as one constant table and hands out a reference to it. The
 * table is built on the first call and lives until the program ends, so callers may keep the
 * reference or pointers into it. The times, slack and critical flag are stored, not computed here,
 * so a changed duration or predecessor means working out the affected rows again by hand.
 */
#include "cpm_project.hpp"

namespace kestova::writer::samples {

const std::vector<Activity>& cpm_activities() {
    // Fields are filled by position, in the order of Activity. The rows keep these rules: es is
    // the largest ef among the predecessors (0 for "-"), ef = es + duration, ls = lf - duration,
    // slack = ls - es, and critical goes with slack 0. Activity 6 follows 4, so it runs 6 to 7;
    // activity 9 must start by 9, so its lf is 9, its ls 8 and its slack 2. Predecessors have
    // lower ids than their successors, and the last ef, 42, equals kProjectWeeks.
    static const std::vector<Activity> activities = {
        {1, "F1 Planificacion", "Estudio de mercado y voz del cliente", "-", 1, "Mercadotecnia", 0, 1, 1, 2, 1, false},
        {2, "F1 Planificacion", "Definicion de metas de diseno y calidad", "-", 2, "Ingenieria", 0, 2, 0, 2, 0, true},
        {3, "F1 Planificacion", "Lista preliminar de materiales", "1,2", 2, "Ingenieria", 2, 4, 2, 4, 0, true},
        {4, "F1 Planificacion", "Diagrama de flujo preliminar del proceso", "3", 2, "Manufactura", 4, 6, 4, 6, 0, true},
        {5, "F1 Planificacion", "Plan de aseguramiento del producto", "3", 1, "Calidad", 4, 5, 5, 6, 1, false},
        {6, "F2 Diseno de producto", "Revision de factibilidad del equipo", "4", 1, "Equipo APQP", 6, 7, 8, 9, 2, false},
        {7, "F2 Diseno de producto", "AMEF de diseno", "4,5", 3, "Ingenieria", 6, 9, 6, 9, 0, true},
        {8, "F2 Diseno de producto", "Verificacion de diseno", "7", 1, "Laboratorio", 9, 10, 10, 11, 1, false},
        {9, "F2 Diseno de producto", "Planos y especificaciones", "6,7", 2, "Ingenieria", 9, 11, 9, 11, 0, true},
        {10, "F2 Diseno de producto", "Plan de control de prototipo", "8,9", 2, "Calidad", 11, 13, 11, 13, 0, true},
        {11, "F3 Diseno de proceso", "Estandares de empaque", "10", 2, "Logistica", 13, 15, 13, 15, 0, true},
        {12, "F3 Diseno de proceso", "Diagrama de flujo del proceso", "11", 3, "Manufactura", 15, 18, 15, 18, 0, true},
        {13, "F3 Diseno de proceso", "Distribucion de planta", "12", 2, "Manufactura", 18, 20, 18, 20, 0, true},
        {14, "F3 Diseno de proceso", "AMEF de proceso", "13", 2, "Calidad", 20, 22, 20, 22, 0, true},
        {15, "F3 Diseno de proceso", "Plan de control de prelanzamiento", "14", 3, "Calidad", 22, 25, 22, 25, 0, true},
        {16, "F4 Validacion", "Corrida de produccion de prueba", "15", 2, "Produccion", 25, 27, 25, 27, 0, true},
        {17, "F4 Validacion", "Analisis del sistema de medicion", "16", 3, "Metrologia", 27, 30, 27, 30, 0, true},
        {18, "F4 Validacion", "Estudio preliminar de capacidad", "17", 2, "Calidad", 30, 32, 30, 32, 0, true},
        {19, "F4 Validacion", "Aprobacion de partes de produccion", "18", 2, "Calidad", 32, 34, 32, 34, 0, true},
        {20, "F4 Validacion", "Pruebas de validacion de produccion", "19", 2, "Laboratorio", 34, 36, 34, 36, 0, true},
        {21, "F5 Lanzamiento", "Evaluacion de empaque", "20", 2, "Logistica", 36, 38, 36, 38, 0, true},
        {22, "F5 Lanzamiento", "Plan de control de produccion", "21", 2, "Calidad", 38, 40, 38, 40, 0, true},
        {23, "F5 Lanzamiento", "Firma de planeacion de calidad", "22", 1, "Direccion", 40, 41, 40, 41, 0, true},
        {24, "F5 Lanzamiento", "Inicio de produccion (SOP)", "23", 1, "Produccion", 41, 42, 41, 42, 0, true},
    };
    return activities;
}

}  // namespace kestova::writer::samples
